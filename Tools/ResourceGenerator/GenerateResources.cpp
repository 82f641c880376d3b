// Draws the program's pictures at build time, the same bytes on every run:
//   Bitmap/Pads64.bmp      64 pad cells stacked top to bottom: four groups of
//                          16 (plain, holds a sample, focused, focused with a
//                          sample), one cell per pad number in each group;
//   Bitmap/Background.bmp  the pad matrix's background: 3 rows of 4 pad slots
//                          with a 5-pixel margin and 10-pixel gaps;
//   App.icns               the application icon (a PNG picture).
// Usage: qx-resource-generator <output folder>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Pad layout shared with the pad matrix: cell size, margin, gap, grid.
constexpr int kCell = 64;
// 4 groups of 16 pads.
constexpr int kStates = 64;
constexpr int kMargin = 5;
constexpr int kGap = 10;
constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr int kBackgroundWidth = 2 * kMargin + kColumns * kCell + (kColumns - 1) * kGap;  // 296
constexpr int kBackgroundHeight = 2 * kMargin + kRows * kCell + (kRows - 1) * kGap;      // 222

// Alpha is written only into the PNG; the BMP writer drops it.
struct CColour {
    std::uint8_t r, g, b, a;
};

constexpr CColour kMatrix{30, 30, 34, 255};
constexpr CColour kSlotShadow{18, 18, 20, 255};
constexpr CColour kPlainBody{62, 62, 68, 255};
constexpr CColour kPlainEdge{92, 92, 100, 255};
constexpr CColour kLitBody{232, 142, 38, 255};
constexpr CColour kLitEdge{255, 190, 110, 255};
constexpr CColour kFocus{70, 200, 235, 255};
constexpr CColour kDigitDark{40, 24, 8, 255};
constexpr CColour kDigitLight{170, 170, 180, 255};
// Fully transparent; used for the icon's corners.
constexpr CColour kClear{0, 0, 0, 0};

class CImage {
public:
    // Pixels are stored row-major at index y * width + x. Get is only called with coordinates
    // inside the image.
    CImage(int width, int height, CColour fill) : mWidth(width), mHeight(height), mPixels(width * height, fill) {}
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    CColour Get(int x, int y) const { return mPixels[y * mWidth + x]; }
    void Set(int x, int y, CColour c)
    {
        // Points outside the image are dropped, so Fill and RoundedRect clip to the image edges.
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            mPixels[y * mWidth + x] = c;
    }
    void Fill(int left, int top, int width, int height, CColour c)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                Set(x, y, c);
    }

private:
    int mWidth;
    int mHeight;
    std::vector<CColour> mPixels;
};

CColour Mix(CColour a, CColour b, int percentB)
{
    // Integer blend, truncated. Mix(kMatrix, white, 8) gives red (30 * 92 + 255 * 8) / 100 = 48.
    auto mix = [percentB](int x, int y) { return static_cast<std::uint8_t>((x * (100 - percentB) + y * percentB) / 100); };
    return CColour{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// Inside a rounded rectangle of the given corner radius?
bool InRounded(int x, int y, int left, int top, int width, int height, int radius)
{
    if (x < left || y < top || x >= left + width || y >= top + height)
        return false;
    // Points in the corner squares are measured from that corner's circle centre; all other points
    // get a distance of 0 on that axis. With left 0, width 64 and radius 9, x = 0 maps to 9 and x
    // = 63 maps to 54. So (0, 0) lies 162 > 81 from its centre and falls outside.
    int const cx = x < left + radius ? left + radius : x >= left + width - radius ? left + width - radius - 1 : x;
    int const cy = y < top + radius ? top + radius : y >= top + height - radius ? top + height - radius - 1 : y;
    int const dx = x - cx;
    int const dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

void RoundedRect(CImage& image, int left, int top, int width, int height, int radius, CColour c)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (InRounded(x, y, left, top, width, height, radius))
                image.Set(x, y, c);
}

// A 3 x 5 pixel font of the digits.
constexpr char const* kDigits[10] = {
    "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
    "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};

// Draws right-aligned digits; number must not be negative. Each glyph string is 15 characters, 3
// per row over 5 rows. Glyphs are 3 * scale wide with a gap of scale, so the advance is 4 * scale.
// For "16" at scale 2, x starts at right - 14, and the last glyph ends just before right.
void DrawNumber(CImage& image, int number, int right, int bottom, int scale, CColour c)
{
    std::string const text = std::to_string(number);
    int const advance = 4 * scale;
    int x = right - static_cast<int>(text.size()) * advance + scale;
    for (char ch : text) {
        char const* glyph = kDigits[ch - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row * 3 + col] == '1')
                    image.Fill(x + col * scale, bottom - 5 * scale + row * scale, scale, scale, c);
        x += advance;
    }
}

// top is the cell's first row in the strip. Layers go matrix, focus ring, edge, body, highlight
// and number, each painting over the last. A focused pad is inset 4 instead of 2, so the focus
// colour shows in the outer ring.
void DrawPad(CImage& image, int top, int id, bool assigned, bool focused)
{
    image.Fill(0, top, kCell, kCell, kMatrix);
    CColour const edge = assigned ? kLitEdge : kPlainEdge;
    CColour const body = assigned ? kLitBody : kPlainBody;
    if (focused)
        RoundedRect(image, 0, top, kCell, kCell, 9, kFocus);
    int const inset = focused ? 4 : 2;
    RoundedRect(image, inset, top + inset, kCell - 2 * inset, kCell - 2 * inset, 7, edge);
    RoundedRect(image, inset + 2, top + inset + 2, kCell - 2 * inset - 4, kCell - 2 * inset - 4, 6, body);
    // A soft light from the top.
    for (int y = 0; y < 12; ++y)
        for (int x = inset + 4; x < kCell - inset - 4; ++x)
            if (InRounded(x, top + inset + 3 + y, inset + 2, top + inset + 2, kCell - 2 * inset - 4,
                    kCell - 2 * inset - 4, 6))
                image.Set(x, top + inset + 3 + y, Mix(body, CColour{255, 255, 255, 255}, 12 - y));
    // Pads are numbered from 1. Dark digits go on the lit body and light digits on the plain one.
    DrawNumber(image, id + 1, kCell - inset - 7, top + kCell - inset - 6, 2, assigned ? kDigitDark : kDigitLight);
}

CImage Pads()
{
    CImage image(kCell, kCell * kStates, kMatrix);
    for (int state = 0; state < kStates; ++state) {
        // Bit 0 of the group means holds a sample and bit 1 means focused. State 37 is group 2, so
        // it is focused without a sample and shows number 6.
        int const group = state / 16;
        DrawPad(image, state * kCell, state % 16, (group & 1) != 0, (group & 2) != 0);
    }
    return image;
}

CImage Background()
{
    CImage image(kBackgroundWidth, kBackgroundHeight, kMatrix);
    for (int x = 0; x < image.Width(); ++x) {
        // Top and left borders are dark. Bottom and right are matrix mixed 8% toward white, giving
        // (48, 48, 51).
        image.Set(x, 0, kSlotShadow);
        image.Set(x, image.Height() - 1, Mix(kMatrix, CColour{255, 255, 255, 255}, 8));
    }
    for (int y = 0; y < image.Height(); ++y) {
        image.Set(0, y, kSlotShadow);
        image.Set(image.Width() - 1, y, Mix(kMatrix, CColour{255, 255, 255, 255}, 8));
    }
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            // Slot origins step by 74. Column 3 starts at 227 and ends at 291, leaving the 5-pixel
            // margin to width 296.
            int const x = kMargin + column * (kCell + kGap);
            int const y = kMargin + row * (kCell + kGap);
            // A shadow 3 pixels larger on each side, then the slot face, halfway between matrix
            // and shadow.
            RoundedRect(image, x - 3, y - 3, kCell + 6, kCell + 6, 10, kSlotShadow);
            RoundedRect(image, x, y, kCell, kCell, 8, Mix(kMatrix, kSlotShadow, 50));
        }
    return image;
}

CImage Icon()
{
    int const size = 128;
    CImage image(size, size, kClear);
    RoundedRect(image, 4, 4, size - 8, size - 8, 22, CColour{44, 48, 58, 255});
    RoundedRect(image, 8, 8, size - 16, size - 16, 18, CColour{58, 64, 78, 255});
    int const pad = 20;
    int const gap = 6;
    // (128 - 98) / 2 = 15 and (128 - 72) / 2 = 28 centre the 4 x 3 grid.
    int const left = (size - (4 * pad + 3 * gap)) / 2;
    int const top = (size - (3 * pad + 2 * gap)) / 2;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Pads 0, 3, 6 and 9 are lit.
            bool const lit = (row * 4 + column) % 3 == 0;
            RoundedRect(image, left + column * (pad + gap), top + row * (pad + gap), pad, pad, 4,
                lit ? kLitBody : kPlainEdge);
        }
    return image;
}

// Little-endian, low byte first, as the BMP headers need. PutBig32 gives the big-endian order PNG
// uses.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back((v >> 24) & 0xFF);
    out.push_back((v >> 16) & 0xFF);
    out.push_back((v >> 8) & 0xFF);
    out.push_back(v & 0xFF);
}

// A 24-bit uncompressed Windows bitmap, rows bottom-up.
std::vector<std::uint8_t> Bmp(CImage const& image)
{
    // Rows are padded to a multiple of 4 bytes. A 5-pixel row's 15 bytes become 16, while 64 and
    // 296 pixels need no padding.
    std::uint32_t const rowBytes = (image.Width() * 3 + 3) & ~3u;
    std::uint32_t const dataBytes = rowBytes * image.Height();
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // Total size: 14-byte file header, 40-byte info header, then the pixels, which start at offset
    // 54.
    Put32(out, 14 + 40 + dataBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, image.Width());
    // A positive height marks the rows as stored bottom-up, which is why the loop below starts at
    // the last row.
    Put32(out, image.Height());
    // One plane, 24 bits per pixel, and compression 0 for no compression.
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, dataBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    // 0 palette colours used and 0 important colours.
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.Height() - 1; y >= 0; --y) {
        std::size_t const start = out.size();
        for (int x = 0; x < image.Width(); ++x) {
            CColour const c = image.Get(x, y);
            // Each pixel is stored in blue, green, red order.
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        while (out.size() - start < rowBytes)
            out.push_back(0);
    }
    return out;
}

// Reflected CRC-32 with polynomial 0xEDB88320, as PNG chunks use. 0u - (crc & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc32(std::uint8_t const* data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PngChunk(std::vector<std::uint8_t>& out, char const* type, std::vector<std::uint8_t> const& data)
{
    // The length counts only the data, and the CRC covers type plus data but not the length, hence
    // typeStart.
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t const typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// An 8-bit RGBA PNG whose zlib stream uses stored (uncompressed) blocks.
std::vector<std::uint8_t> Png(CImage const& image)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < image.Height(); ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.Width(); ++x) {
            CColour const c = image.Get(x, y);
            raw.push_back(c.r);
            raw.push_back(c.g);
            raw.push_back(c.b);
            raw.push_back(c.a);
        }
    }
    // zlib header for deflate with no preset dictionary; 0x7801 is a multiple of 31, as the header
    // check requires.
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    std::size_t offset = 0;
    do {
        // Stored blocks hold at most 65535 bytes. Each block gets a final flag (1 only on the
        // last), then LEN and its complement NLEN, little-endian. The 128 x 128 icon gives 128 *
        // 513 = 65664 raw bytes, so one block of 65535 and a final one of 129.
        std::size_t const block = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
        zlib.push_back(offset + block == raw.size() ? 1 : 0);
        Put16(zlib, static_cast<std::uint32_t>(block));
        Put16(zlib, static_cast<std::uint32_t>(~block & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + block);
        offset += block;
    } while (offset < raw.size());
    // Adler-32 of the raw bytes modulo 65521, written big-endian at the end of the zlib stream.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, (b << 16) | a);

    // The fixed PNG file signature.
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, image.Width());
    PutBig32(header, image.Height());
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", zlib);
    PngChunk(out, "IEND", std::vector<std::uint8_t>());
    return out;
}

bool Write(std::string const& path, std::vector<std::uint8_t> const& bytes)
{
    // Bytes go to a .part file that is renamed over the target only after a good write. The final
    // name thus gets only a complete file, though a failed write leaves the .part file behind.
    std::string const temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Checked inside the block, whose end closes the file before the rename.
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit code 2 is for wrong usage and 1 for any failure to make or write files.
        return 2;
    }
    std::string const folder = argv[1];
    std::string const bitmaps = folder + "/Bitmap";
    // mkdir is not recursive, so the output folder must already exist. An existing Bitmap
    // directory is accepted.
    if (::mkdir(bitmaps.c_str(), 0755) != 0) {
        struct stat info;
        if (::stat(bitmaps.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "cannot make %s\n", bitmaps.c_str());
            return 1;
        }
    }
    bool ok = Write(bitmaps + "/Pads64.bmp", Bmp(Pads()));
    // Write runs before && ok, so each file is still attempted after an earlier one fails.
    ok = Write(bitmaps + "/Background.bmp", Bmp(Background())) && ok;
    ok = Write(folder + "/App.icns", Png(Icon())) && ok;
    if (!ok) {
        std::fprintf(stderr, "cannot write the resources into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
