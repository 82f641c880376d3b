/*
 * Keeps a process's named text and number settings in one small file under the user's
 * configuration folder. Each read loads and parses the whole file; each write loads it, sets one
 * key and writes the file back. Both happen under one process-wide mutex. The file has a [String]
 * section and a [Long] section of key=value lines, with keys and texts escaped so that '=', '['
 * and control bytes cannot break a line. A file that fails to parse counts as empty, so the next
 * write leaves only the written key.
 */
#include "GT/Linux/IniProfile.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "GT/Linux/FileSystemDetail.h"
#include "GT/Linux/UserFolders.h"

namespace GT {

namespace {

char const kFileName[] = "profile.ini";
char const kStringSection[] = "[String]";
char const kLongSection[] = "[Long]";

// A settings file is a few hundred bytes; a far larger one is not ours.
std::size_t const kFileLimit = 1024 * 1024;

// A text value read back must fit, with its terminator, into this many bytes.
std::size_t const kReadLimit = 256;

// One setting: mIsLong chooses whether mText or mNumber holds the value, and the other member is
// unused.
struct CValue {
    bool mIsLong;
    std::string mText;
    std::int32_t mNumber;
};

// Texts and numbers share this one key space, and std::map order makes Format write each section
// sorted by key.
typedef std::map<std::string, CValue> TValues;

// Reads and writes of this process do not interleave.
std::mutex& FileMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Backslash, '=' and '[' get a backslash before them; bytes below 0x20 and 0x7F become "\x" with
// two upper-case hex digits (a newline, 0x0A, becomes "\x0A"); bytes of 0x80 and above pass
// unchanged.
std::string Escape(std::string const& text)
{
    static char const sDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char const c : text) {
        unsigned char const byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '=' || c == '[') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            escaped += sDigits[byte >> 4];
            escaped += sDigits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Reverses Escape, and fails on a lone trailing backslash, an unknown escape, or "\x" without two
// hex digits (either case is accepted).
bool Unescape(std::string const& text, std::string& result)
{
    result.clear();
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c != '\\') {
            result += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            return false;
        }
        // After this increment i is on the escape letter, so the hex digits sit at i + 1 and i +
        // 2, and i += 2 leaves the loop's own increment to step past them.
        char const next = text[++i];
        if (next == '\\' || next == '=' || next == '[') {
            result += next;
        } else if (next == 'x' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            result += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// The position of the first '=' that is not escaped; npos when there is none.
std::string::size_type FindSeparator(std::string const& line)
{
    // The byte after a backslash is skipped, so "a\=b=c" splits at index 4, not 2.
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '=') {
            return i;
        }
    }
    return std::string::npos;
}

// Decimal only, in any locale.
bool ParseNumber(std::string const& text, std::int32_t& number)
{
    char const* const begin = text.data();
    char const* const end = begin + text.size();
    // from_chars takes no leading '+' or whitespace and reports values outside int32 as out of
    // range; the end check rejects trailing text such as "12x".
    std::from_chars_result const result = std::from_chars(begin, end, number, 10);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string FormatNumber(std::int32_t number)
{
    // Sixteen bytes hold the longest int32 text, "-2147483648", which has 11 characters.
    char digits[16];
    std::to_chars_result const result = std::to_chars(digits, digits + sizeof(digits), number, 10);
    return std::string(digits, result.ptr);
}

// The file's settings; a damaged file gives none.
TValues Parse(std::string const& text)
{
    TValues values;
    std::istringstream stream(text);
    std::string line;
    int section = 0; // 0 none yet, 1 texts, 2 numbers
    while (std::getline(stream, line)) {
        if (line.empty()) {
            continue;
        }
        if (line == kStringSection) {
            section = 1;
            continue;
        }
        if (line == kLongSection) {
            section = 2;
            continue;
        }
        std::string::size_type const separator = FindSeparator(line);
        std::string key;
        std::string value;
        // A line before any section header, a line without '=', a bad escape, or a key seen before
        // in either section voids the whole file.
        if (section == 0 || separator == std::string::npos || !Unescape(line.substr(0, separator), key)
            || !Unescape(line.substr(separator + 1), value) || values.count(key) != 0) {
            return TValues();
        }
        CValue entry;
        entry.mIsLong = section == 2;
        entry.mNumber = 0;
        if (entry.mIsLong) {
            if (!ParseNumber(value, entry.mNumber)) {
                return TValues();
            }
        } else {
            entry.mText = value;
        }
        values[key] = entry;
    }
    return values;
}

// Both headers are written even when their section is empty, so the output always parses back.
std::string Format(TValues const& values)
{
    std::string text;
    text += kStringSection;
    text += '\n';
    for (TValues::const_iterator i = values.begin(); i != values.end(); ++i) {
        if (!i->second.mIsLong) {
            text += Escape(i->first) + "=" + Escape(i->second.mText) + "\n";
        }
    }
    text += kLongSection;
    text += '\n';
    for (TValues::const_iterator i = values.begin(); i != values.end(); ++i) {
        if (i->second.mIsLong) {
            text += Escape(i->first) + "=" + FormatNumber(i->second.mNumber) + "\n";
        }
    }
    return text;
}

// The settings in the file; none when it is missing, unreadable or damaged.
TValues Load(std::string const& path)
{
    if (path.empty()) {
        return TValues();
    }
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    if (!stream) {
        return TValues();
    }
    std::string text;
    char block[4096];
    // The last, short read fails the stream but still leaves gcount() bytes to append; a file past
    // kFileLimit is abandoned as soon as the text grows beyond it.
    while (stream.read(block, sizeof(block)) || stream.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > kFileLimit) {
            return TValues();
        }
    }
    // Only bad() means a read error here: eof and fail are expected after the last short block.
    if (stream.bad()) {
        return TValues();
    }
    return Parse(text);
}

bool Find(std::string const& key, CValue& value)
{
    std::lock_guard<std::mutex> lock(FileMutex());
    TValues const values = Load(CIniProfile::GetFileName());
    TValues::const_iterator const found = values.find(key);
    if (found == values.end()) {
        return false;
    }
    value = found->second;
    return true;
}

void Store(std::string const& key, CValue const& value)
{
    std::lock_guard<std::mutex> lock(FileMutex());
    std::string const path = CIniProfile::GetFileName();
    // Without a configuration home, or when the folder cannot be made, the write is dropped and
    // nothing reports it.
    if (path.empty() || !MakePrivateDirectory(FileSystemDetail::ParentOf(path))) {
        return;
    }
    TValues values = Load(path);
    values[key] = value;
    // The whole file is rewritten with owner-only access, and the result is not checked.
    FileSystemDetail::ReplaceFileContents(path, Format(values), 0600);
}

} // namespace

CIniProfile::CIniProfile() {}

CIniProfile::~CIniProfile() {}

std::string CIniProfile::GetFileName()
{
    std::string const config = GetUserConfigHome();
    if (config.empty()) {
        return std::string();
    }
    return config + "/" + kApplicationFolderName + "/" + kFileName;
}

std::string CIniProfile::Read(std::string const& key, std::string const& defaultValue) const
{
    CValue value;
    // A stored number gives the default, as does a text of 256 bytes or more: 255 bytes plus the
    // terminator just fit kReadLimit.
    if (!Find(key, value) || value.mIsLong || value.mText.size() + 1 > kReadLimit) {
        return defaultValue;
    }
    return value.mText;
}

std::int32_t CIniProfile::Read(std::string const& key, std::int32_t defaultValue) const
{
    CValue value;
    // A text under this key gives the default; it is never converted to a number.
    if (!Find(key, value) || !value.mIsLong) {
        return defaultValue;
    }
    return value.mNumber;
}

void CIniProfile::Write(std::string const& key, std::string const& value)
{
    CValue entry;
    entry.mIsLong = false;
    entry.mText = value;
    entry.mNumber = 0;
    // A key that held a number now holds this text, since both kinds share one map entry.
    Store(key, entry);
}

void CIniProfile::Write(std::string const& key, std::int32_t value)
{
    CValue entry;
    entry.mIsLong = true;
    entry.mNumber = value;
    Store(key, entry);
}

// The function-local static is built once, on the first call, and C++11 makes that construction
// thread-safe.
CIniProfile& IniProfile()
{
    static CIniProfile sProfile;
    return sProfile;
}

CIniProfile& IniProfileA()
{
    return IniProfile();
}

} // namespace GT
