#pragma once

// Splitting one text into fields at separators, and a path into its folder,
// base name and extension.

#include <memory>
#include <string>
#include <vector>

namespace GT {

// Splits a text at a separator character or at any of a list of separator
// texts. A separator inside a double-quoted run, or an escaped quote or
// backslash, does not split; quotes and backslashes stay in the fields.
// The fields point into a private copy of the text and stay valid until the
// next Parse or the object's end.
class CStringField {
public:
    CStringField(char const* text, char separator, bool join = false);
    CStringField(std::string const& text, char separator, bool join = false);
    CStringField(char const* text, std::vector<char> const& separators, bool join = false);
    CStringField(std::string const& text, std::vector<char> const& separators, bool join = false);
    CStringField(char const* text, std::string const& separator, bool join = false);
    CStringField(std::string const& text, std::string const& separator, bool join = false);
    CStringField(char const* text, std::vector<std::string> const& separators, bool join = false);
    CStringField(std::string const& text, std::vector<std::string> const& separators, bool join = false);

    CStringField(CStringField const&) = delete;
    CStringField& operator=(CStringField const&) = delete;

    // The marker in mSeparator that says the list mSeparators is used.
    static constexpr char kUseSeparatorList = static_cast<char>(0xFF);

    void SetSeparator(char separator, bool join);
    void SetSeparator(std::vector<char> const& separators, bool join);
    void SetSeparator(std::string const& separator, bool join);
    void SetSeparator(std::vector<std::string> const& separators, bool join);

    // A null text counts as an empty one. Replaces the previous fields.
    void Parse(std::string const& text);
    void Parse(char const* text);

    // At least 1 after any Parse.
    int GetCount() const;
    // The field's text, or the fallback for an index outside the fields.
    char const* Get(int index, char const* fallback) const;
    char const* operator[](int index) const;

    // The length of the separator that starts at the position, 0 for none.
    int GetSeparatorLength(char const* position) const;

private:
    std::unique_ptr<char[]> mBuffer;
    std::vector<char*> mFields;
    char mSeparator;
    std::vector<std::string> mSeparators;
    bool mJoinSeparator;
};

// Cuts a path into its folder (ending with the delimiter whenever the path
// holds one), its base name and its extension (beginning with its '.').
class CPathSplitter {
public:
    CPathSplitter(std::string const& path, char delimiter);

    void Split(std::string const& path);
    void Split(std::string const& path, char delimiter);

    std::string GetDirectoryName() const;
    std::string GetBaseName() const;
    std::string GetExtensionName() const;
    // The folder without its trailing delimiter; empty when there is none.
    std::string GetDirectoryNameX() const;
    // Base name followed by extension.
    std::string GetElementName() const;

private:
    std::string mDirectoryName;
    std::string mBaseName;
    std::string mExtensionName;
    char mDelimiter;
};

} // namespace GT
