/*
 * Splits a text into fields in place, and builds a path splitter on top of that splitting. Parse
 * copies the text into an owned buffer, overwrites the first byte of each separator with a zero
 * and records where each field starts. Every field returned by Get or operator[] therefore points
 * into that buffer and dies with the next Parse. The separator settings in mSeparator and
 * mSeparators must be in place before Parse runs, which every constructor ensures. CPathSplitter
 * escapes the path, splits it at the delimiter, then splits the last element at dots to find the
 * extension.
 */
#include "GT/Com/StringField.h"

#include <cstring>

#include "GT/Com/String.h"

namespace GT {

CStringField::CStringField(char const* text, char separator, bool join) : mSeparator(separator), mJoinSeparator(join)
{
    SetSeparator(separator, join);
    Parse(text);
}

CStringField::CStringField(std::string const& text, char separator, bool join) : mSeparator(separator), mJoinSeparator(join)
{
    SetSeparator(separator, join);
    Parse(text);
}

CStringField::CStringField(char const* text, std::vector<char> const& separators, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separators, join);
    Parse(text);
}

CStringField::CStringField(std::string const& text, std::vector<char> const& separators, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separators, join);
    Parse(text);
}

CStringField::CStringField(char const* text, std::string const& separator, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separator, join);
    Parse(text);
}

CStringField::CStringField(std::string const& text, std::string const& separator, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separator, join);
    Parse(text);
}

CStringField::CStringField(char const* text, std::vector<std::string> const& separators, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separators, join);
    Parse(text);
}

CStringField::CStringField(std::string const& text, std::vector<std::string> const& separators, bool join)
    : mSeparator(kUseSeparatorList), mJoinSeparator(join)
{
    SetSeparator(separators, join);
    Parse(text);
}

void CStringField::SetSeparator(char separator, bool join)
{
    // A separator byte equal to kUseSeparatorList switches to the list, which is emptied here, so
    // such a byte splits nothing.
    mSeparator = separator;
    mSeparators.clear();
    mJoinSeparator = join;
}

void CStringField::SetSeparator(std::vector<char> const& separators, bool join)
{
    mSeparators.clear();
    // Each character becomes a one-byte separator text, so the list branch of GetSeparatorLength
    // serves both forms.
    for (char const c : separators) {
        mSeparators.push_back(std::string(1, c));
    }
    mSeparator = kUseSeparatorList;
    mJoinSeparator = join;
}

void CStringField::SetSeparator(std::string const& separator, bool join)
{
    mSeparators.assign(1, separator);
    mSeparator = kUseSeparatorList;
    mJoinSeparator = join;
}

void CStringField::SetSeparator(std::vector<std::string> const& separators, bool join)
{
    mSeparators = separators;
    mSeparator = kUseSeparatorList;
    mJoinSeparator = join;
}

void CStringField::Parse(char const* text)
{
    Parse(text != nullptr ? std::string(text) : std::string());
}

void CStringField::Parse(std::string const& text)
{
    std::size_t const length = text.size();
    // One byte more for the terminator that GetSeparatorLength's strncmp relies on to stop at the
    // end.
    mBuffer.reset(new char[length + 1]);
    char* const buffer = mBuffer.get();
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    mFields.clear();
    // The first field always starts at the buffer's head, so even an empty text gives one empty
    // field.
    mFields.push_back(buffer);

    std::size_t i = 0;
    while (i < length) {
        char const c = buffer[i];
        if (c == '"') {
            // A quoted run: up to the next quote, skipping escaped quotes and
            // backslashes; the end of the text also ends it.
            ++i;
            while (i < length) {
                if (buffer[i] == '"') {
                    ++i;
                    break;
                }
                if (buffer[i] == '\\' && i + 1 < length && (buffer[i + 1] == '"' || buffer[i + 1] == '\\')) {
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\\' && i + 1 < length && (buffer[i + 1] == '"' || buffer[i + 1] == '\\')) {
            // Steps onto the escaped character. The separator check below then sees it, and the
            // ++i that follows skips it, so an escaped quote never opens a quoted run.
            ++i;
        }

        // The text's terminator is never a separator, so no field starts past
        // the end of the buffer.
        int const separatorLength = i < length ? GetSeparatorLength(buffer + i) : 0;
        if (separatorLength == 0) {
            ++i;
            continue;
        }
        // Only the separator's first byte is overwritten; the field ends there and the rest of a
        // longer separator is stepped over. Example with ',': "a,,b" gives "a", "" and "b".
        buffer[i] = '\0';
        i += static_cast<std::size_t>(separatorLength);
        // With join, a run of separators counts as one, so "a,,b" gives "a" and "b". A leading
        // separator still leaves an empty first field, and a trailing one an empty last field.
        if (mJoinSeparator) {
            while (i < length) {
                int const next = GetSeparatorLength(buffer + i);
                if (next == 0) {
                    break;
                }
                i += static_cast<std::size_t>(next);
            }
        }
        if (i > length) {
            // A separator text holding a zero byte can match across the
            // terminator; the next field then starts at the terminator.
            i = length;
        }
        mFields.push_back(buffer + i);
    }
}

int CStringField::GetCount() const
{
    return static_cast<int>(mFields.size());
}

char const* CStringField::Get(int index, char const* fallback) const
{
    // Every index in 0 .. GetCount() - 1 is a field. operator[] passes null as the fallback, so
    // indexing past the end gives a null pointer.
    if (index < 0 || index >= GetCount()) {
        return fallback;
    }
    return mFields[static_cast<std::size_t>(index)];
}

char const* CStringField::operator[](int index) const
{
    return Get(index, nullptr);
}

int CStringField::GetSeparatorLength(char const* position) const
{
    if (position == nullptr) {
        return 0;
    }
    if (mSeparator != kUseSeparatorList) {
        return *position == mSeparator ? 1 : 0;
    }
    // The list is tried in order and the first match wins, so a separator that starts with another
    // (",," after ",") must be listed first to be matched whole.
    for (std::string const& separator : mSeparators) {
        // strncmp stops at the buffer's terminator, so a comparison near the
        // end never reads past the text.
        if (std::strncmp(position, separator.c_str(), separator.size()) == 0) {
            return static_cast<int>(separator.size());
        }
    }
    return 0;
}

CPathSplitter::CPathSplitter(std::string const& path, char delimiter) : mDelimiter(delimiter)
{
    Split(path);
}

void CPathSplitter::Split(std::string const& path, char delimiter)
{
    mDelimiter = delimiter;
    Split(path);
}

void CPathSplitter::Split(std::string const& path)
{
    mDirectoryName.clear();
    mBaseName.clear();
    mExtensionName.clear();

    // Escaping first keeps quotes and backslashes in the path from forming
    // quoted runs.
    CStringField const elements(EscapeQuote(path), mDelimiter, false);
    // Every element but the last is a folder level, given back its delimiter. "/a/b.txt" gives "",
    // "a" and "b.txt", hence the folder "/a/"; a path without the delimiter has an empty folder.
    int const count = elements.GetCount();
    std::string directory;
    for (int i = 0; i + 1 < count; ++i) {
        directory += elements[i];
        directory += mDelimiter;
    }
    mDirectoryName = UnescapeQuote(directory);

    // GetCount() is at least 1, so the last element always exists. Dots are joined, so runs of
    // dots count as one: "b.tar.gz" gives base "b.tar" and extension ".gz", "a..b" gives "a" and
    // ".b", and ".profile" gives an empty base and the extension ".profile".
    CStringField const parts(elements[count - 1], '.', true);
    int const partCount = parts.GetCount();
    std::string base;
    std::string extension;
    // A name without a dot has no extension.
    if (partCount == 1) {
        base = parts[0];
    } else {
        for (int i = 0; i + 1 < partCount; ++i) {
            if (i > 0) {
                base += '.';
            }
            base += parts[i];
        }
        extension = std::string(".") + parts[partCount - 1];
    }
    mBaseName = UnescapeQuote(base);
    mExtensionName = UnescapeQuote(extension);
}

std::string CPathSplitter::GetDirectoryName() const
{
    return mDirectoryName;
}

std::string CPathSplitter::GetBaseName() const
{
    return mBaseName;
}

std::string CPathSplitter::GetExtensionName() const
{
    return mExtensionName;
}

std::string CPathSplitter::GetDirectoryNameX() const
{
    // Drops the one trailing delimiter Split left: the folder "/" of "/x" gives an empty text, and
    // "/a/" gives "/a".
    if (mDirectoryName.empty()) {
        return std::string();
    }
    return mDirectoryName.substr(0, mDirectoryName.size() - 1);
}

std::string CPathSplitter::GetElementName() const
{
    return mBaseName + mExtensionName;
}

} // namespace GT
