// Files made by other programs, read through the loaded module and compared with what those
// programs decode from the same files: Pillow and ImageMagick write them (1, 4, 8 and 24 bits,
// RLE8, OS/2 headers, 108- and 124-byte Windows headers); top-down rows, 108-byte headers made
// from Pillow's files, and RLE4 and RLE8 streams with every kind of code are made by hand.
// Every file is also compared with the image it was made from. Pillow 9.4 is no judge of RLE4
// streams, nor of RLE8 streams with deltas, and ImageMagick none of its own RLE8 files 1 or 2
// pixels wide: those are left to the other judges. The peers are Linux programs: these tests
// run on the native build.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "PeerDecoders.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"

namespace {

// Absolute paths, so peersPresent tests the very programs that are run later: the first runs the
// script, and the second is handed to the script, whose im_write starts it for each file
// ImageMagick writes.
const char* const python = "/usr/bin/python3";
const char* const convert = "/usr/bin/convert";

// Writes the files, each with the pixels of the image it was made from (name.src.rgb) and,
// where Pillow reads it as a palette image, Pillow's indices and palette (name.pil.idx,
// name.pil.pal), and a manifest: name, header size, width, height, depth, compression, the
// peers that judge it.
const char peerScript[] = R"PY(
# Makes BMP files with Pillow, with ImageMagick and by hand. Arguments: output folder,
# ImageMagick's convert.
import os, random, struct, subprocess, sys
from PIL import Image

out, convert = sys.argv[1], sys.argv[2]
widths = [1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33]
manifest = []

def path(name):
    return os.path.join(out, name + '.bmp')

# Every file is judged against the image it was made from and by the peers named.
def add(name, judges, source):
    manifest.append((name, judges, source))

def palette_image(w, h, colours, rnd, distinct):
    im = Image.new('P', (w, h))
    pal = []
    for _ in range(colours):
        pal += [rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)]
    im.putpalette(pal)
    # Stretches of index 0, for deltas; the first pixels distinct, so IM keeps the depth.
    data = []
    while len(data) < w * h:
        v = 0 if rnd.random() < 0.3 else rnd.randrange(colours)
        data += [v] * rnd.randint(1, 6)
    data = data[:w * h]
    for i in range(min(distinct, w * h)):
        data[i] = i % colours
    im.putdata(data)
    return im

def rgb_image(w, h, rnd):
    im = Image.new('RGB', (w, h))
    im.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(w * h)])
    return im

def im_write(source, target, *options):
    subprocess.run([convert, source] + list(options) + [target], check=True)

def fields(data):
    size = struct.unpack_from('<I', data, 14)[0]
    if size == 12:
        w, h, planes, bits = struct.unpack_from('<HHHH', data, 18)
    else:
        w, h, planes, bits = struct.unpack_from('<iiHH', data, 18)
    return size, w, h, bits

def pad4(data):
    return data + b'\0' * (-len(data) % 4)

def top_down(name, source):
    # The same rows in the other order, the height negated.
    data = open(path(source), 'rb').read()
    size, w, h, bits = fields(data)
    off = struct.unpack_from('<I', data, 10)[0]
    row = ((bits * w + 31) // 32) * 4
    rows = [data[off + i * row: off + (i + 1) * row] for i in range(h)]
    new = bytearray(data[:off] + b''.join(reversed(rows)))
    struct.pack_into('<i', new, 22, -h)
    open(path(name), 'wb').write(bytes(new))

def header_108(name, source):
    # A 40-byte header grown to 108 with zero masks and colour-space fields.
    data = open(path(source), 'rb').read()
    new = bytearray(data[:54] + b'\0' * 68 + data[54:])
    struct.pack_into('<I', new, 14, 108)
    struct.pack_into('<I', new, 10, struct.unpack_from('<I', data, 10)[0] + 68)
    struct.pack_into('<I', new, 2, len(new))
    open(path(name), 'wb').write(bytes(new))

def rle_stream(rows, w, nibbles, rnd):
    # rows bottom first. Every kind of code: encoded runs, absolute runs of odd and even
    # lengths (RLE4 ones made even one pixel past the row), deltas, ends of line, end of bitmap.
    out = bytearray()
    x = y = 0
    h = len(rows)
    while y < h:
        row = rows[y]
        if x >= w or not any(row[x:]):
            ny = y + 1
            while ny < h and not any(rows[ny]) and ny - y < 255:
                ny += 1
            if ny >= h:
                break
            if x < w and rnd.random() < 0.5 and not any(rows[ny][:x]):
                out += bytes([0, 2, 0, ny - y])
                y = ny
                continue
            out += b'\0\0'
            x, y = 0, y + 1
            continue
        zeros = 0
        while x + zeros < w and row[x + zeros] == 0 and zeros < 255:
            zeros += 1
        if zeros >= 2 and rnd.random() < 0.5:
            out += bytes([0, 2, zeros, 0])
            x += zeros
            continue
        left = w - x
        if left >= 3 and rnd.random() < 0.5:
            n = rnd.randint(3, min(left, 40))
            if nibbles and n == left and n % 2 == 1 and rnd.random() < 0.5:
                n += 1
            px = [row[x + i] if x + i < w else 0 for i in range(n)]
            if nibbles:
                data = bytes((px[i] << 4) | (px[i + 1] if i + 1 < n else 0) for i in range(0, n, 2))
            else:
                data = bytes(px)
            out += bytes([0, n]) + data + (b'\0' if len(data) % 2 else b'')
            x += n
            continue
        first = row[x]
        second = row[x + 1] if nibbles and left > 1 else first
        run = 1
        while run < left and run < 255 and row[x + run] == (first if run % 2 == 0 else second):
            run += 1
        out += bytes([run, (first << 4 | second) if nibbles else first])
        x += run
    return bytes(out + b'\0\1')

def rle_file(name, im, depth, rnd):
    w, h = im.size
    px = list(im.getdata())
    rows = [px[(h - 1 - y) * w:(h - y) * w] for y in range(h)]
    colours = 1 << depth
    pal = im.getpalette()[:3 * colours]
    pal += [0] * (3 * colours - len(pal))
    entries = b''.join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(colours))
    stream = rle_stream(rows, w, depth == 4, rnd)
    off = 14 + 40 + len(entries)
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, depth, 2 if depth == 4 else 1, len(stream),
                         2835, 2835, colours, colours)
    # The end fill of a written file: ImageMagick wants bytes after the last code.
    data = pad4(b'BM' + struct.pack('<IHHI', 0, 0, 0, off) + header + entries + stream + b'\0\0')
    data = data[:2] + struct.pack('<I', len(data)) + data[6:]
    open(path(name), 'wb').write(data)

for w in widths:
    rnd = random.Random(w)
    h = 17 + w % 3
    p16 = palette_image(w, h, 16, rnd, 16)
    p200 = palette_image(w, h, 200, rnd, 17)
    rgb = rgb_image(w, h, rnd)
    one = Image.new('1', (w, h))
    one.putdata([rnd.choice((0, 255)) for _ in range(w * h)])
    gray = Image.new('L', (w, h))
    gray.putdata([rnd.randrange(256) for _ in range(w * h)])
    for im, tag in ((p16, 'p16'), (p200, 'p200'), (rgb, 'rgb'), (one, 'one')):
        im.save(os.path.join(out, '%s_%d.png' % (tag, w)))
    src = lambda tag: os.path.join(out, '%s_%d.png' % (tag, w))

    sources = {'pil1': one, 'pil8gray': gray, 'pil8': p200, 'pil24': rgb}
    for name, im in sources.items():
        im.save(path('%s_%d' % (name, w)))
        add('%s_%d' % (name, w), 'pil im', im)

    im_write(src('one'), 'BMP3:' + path('im1_%d' % w), '-type', 'Bilevel')
    im_write(src('one'), 'BMP2:' + path('im1os2_%d' % w), '-type', 'Bilevel')
    im_write(src('p16'), 'BMP3:' + path('im4_%d' % w), '-type', 'Palette')
    im_write(src('p16'), 'BMP2:' + path('im4os2_%d' % w), '-type', 'Palette')
    im_write(src('p16'), 'BMP:' + path('im4v5_%d' % w), '-type', 'Palette')
    im_write(src('one'), 'BMP:' + path('im1v5_%d' % w), '-type', 'Bilevel')
    im_write(src('p200'), 'BMP3:' + path('im8_%d' % w), '-type', 'Palette', '-compress', 'None')
    im_write(src('p200'), 'BMP:' + path('im8v5_%d' % w), '-type', 'Palette', '-compress', 'None')
    im_write(src('p200'), 'BMP3:' + path('imrle8_%d' % w), '-type', 'Palette', '-compress', 'RLE')
    im_write(src('p200'), 'BMP2:' + path('im8os2_%d' % w), '-type', 'Palette', '-compress', 'None')
    im_write(src('rgb'), 'BMP3:' + path('im24_%d' % w), '-type', 'TrueColor')
    im_write(src('rgb'), 'BMP2:' + path('im24os2_%d' % w), '-type', 'TrueColor')
    im_write(src('rgb'), 'BMP:' + path('im24v5_%d' % w), '-type', 'TrueColor')
    for name, im in (('im1', one), ('im1os2', one), ('im1v5', one), ('im4', p16), ('im4os2', p16), ('im4v5', p16),
                     ('im8', p200), ('im8v5', p200), ('im8os2', p200), ('im24', rgb), ('im24os2', rgb),
                     ('im24v5', rgb)):
        add('%s_%d' % (name, w), 'pil im', im)
    # ImageMagick codes rows 1 and 2 pixels wide as 4 pixels, and its reader then misplaces
    # the top rows of its own file.
    add('imrle8_%d' % w, 'pil' if w <= 2 else 'pil im', p200)

    for name, source, im in (('td1', 'pil1', one), ('td4', 'im4', p16), ('td8', 'pil8', p200),
                             ('td24', 'pil24', rgb)):
        top_down('%s_%d' % (name, w), '%s_%d' % (source, w))
        add('%s_%d' % (name, w), 'pil im', im)
    for name, source, im in (('h108_8', 'pil8', p200), ('h108_24', 'pil24', rgb)):
        header_108('%s_%d' % (name, w), '%s_%d' % (source, w))
        add('%s_%d' % (name, w), 'pil im', im)
    # Pillow is no judge of RLE4, nor of RLE8 streams with deltas.
    rle_file('rle4_%d' % w, p16, 4, rnd)
    add('rle4_%d' % w, 'im', p16)
    rle_file('rle8_%d' % w, p200, 8, rnd)
    add('rle8_%d' % w, 'im', p200)

with open(os.path.join(out, 'manifest.txt'), 'w') as m:
    for name, judges, source in manifest:
        data = open(path(name), 'rb').read()
        size, w, h, bits = fields(data)
        comp = 0 if size == 12 else struct.unpack_from('<I', data, 30)[0]
        open(os.path.join(out, name + '.src.rgb'), 'wb').write(source.convert('RGB').tobytes())
        if 'pil' in judges.split():
            im = Image.open(path(name))
            if im.mode == 'P':
                # Indices and palette as Pillow reads them, 3 bytes an entry.
                open(os.path.join(out, name + '.pil.idx'), 'wb').write(im.tobytes())
                open(os.path.join(out, name + '.pil.pal'), 'wb').write(bytes(im.getpalette()))
        m.write('%s %d %d %d %d %d %s\n' % (name, size, w, h, bits, comp, judges))
)PY";

// One line of the manifest, its members in the order of the words on that line. The name holds no
// blank, which matters because the line is split at white space. Size, width, height and depth are
// read back from the finished BMP, so they tell what the writing program really chose, not what
// the script asked for.
struct PeerFile {
    std::string name;
    // The 32-bit value at byte 14 of the file, which also tells the header kinds apart: 12 for
    // OS/2, 40, 108 or 124 for Windows.
    uint32_t headerSize;
    int width;
    int height;  // negative: top-down
    int depth;
    // The field at byte 30; a 12-byte header has no such field, and the script then writes 0.
    uint32_t compression;
    // The words "pil" and "im", one or both. Code that splits files between the peers tests for
    // "pil" alone and takes anything else as ImageMagick, so a third judge would need changes
    // there.
    std::vector<std::string> judges;
};

// The tests run from left to right and stop at the first that fails, so the interpreter is started
// only when both programs can be executed. A Python without PIL ends the import with a nonzero
// status, which system passes on; its error text is dropped because SetUp prints a message of its
// own.
bool peersPresent() {
    return access(python, X_OK) == 0 && access(convert, X_OK) == 0 &&
           std::system((std::string(python) + " -c 'import PIL' 2>/dev/null").c_str()) == 0;
}

// The files are made and decoded once for the whole suite, since that means a run of the script
// and of both peers; the results stay in static members that the tests share. SetUpTestSuite fills
// them before the first test, SetUp checks before each test that they are usable, and
// TearDownTestSuite deletes the folder after the last.
class PeerFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Nothing is reported here: SetUp repeats the check and fails each test with the message.
        // The folder name stays empty, which tells TearDownTestSuite that there is nothing to
        // delete.
        if (!peersPresent()) {
            return;
        }
        // The process id keeps two runs at the same time from writing into, or deleting, each
        // other's files.
        folder_ = std::filesystem::temp_directory_path() / ("vori7-peers-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file; the script is therefore complete on disk before Python is started below.
        std::ofstream(folder_ / "peers.py") << peerScript;
        const std::string command = std::string(python) + " " + (folder_ / "peers.py").string() + " " +
                                    folder_.string() + " " + convert;
        // A failing convert also ends up here, because im_write runs it with check=True and the
        // exception ends the script with a nonzero status. The manifest is the last thing the
        // script writes, so after a status of 0 all the files it names exist.
        if (std::system(command.c_str()) != 0) {
            // Kept as text for SetUp to report in each test. The early return leaves the file list
            // empty, but the folder name is set by now, so the folder is still deleted at the end.
            problem_ = "the peer script failed: " + command;
            return;
        }
        std::ifstream manifest(folder_ / "manifest.txt");
        std::string line;
        // A line for the top-down 8-bit file of width 5 reads "td8_5 40 5 -19 8 0 pil im": the
        // script gives width 5 a height of 17 + 5 % 3 = 19, and top_down negates it.
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            PeerFile file;
            fields >> file.name >> file.headerSize >> file.width >> file.height >> file.depth >> file.compression;
            std::string judge;
            // Whatever is left on the line is judges; the stream holds this one line, so the loop
            // ends with it.
            while (fields >> judge) {
                file.judges.push_back(judge);
            }
            files_.push_back(file);
        }
        // Must follow the loop, as it walks the finished list.
        decodeWithPeers();
    }

    // Each peer decodes all the files it judges in one run.
    static void decodeWithPeers() {
        // A file with two judges goes into both lists. Each list keeps the order of files_, which
        // is what lets the results be matched again below.
        std::vector<std::string> pillowPaths;
        std::vector<std::string> magickPaths;
        for (const PeerFile& file : files_) {
            const std::string bmp = (folder_ / (file.name + ".bmp")).string();
            for (const std::string& judge : file.judges) {
                (judge == "pil" ? pillowPaths : magickPaths).push_back(bmp);
            }
        }
        // Results come back by position, the one at index i for the path at index i, and carry no
        // file name.
        const std::vector<PeerPixels> pillow = decodeWithPillow(pillowPaths);
        const std::vector<PeerPixels> magick = decodeWithImageMagick(magickPaths);
        size_t nextPillow = 0;
        size_t nextMagick = 0;
        // The same two loops as above, in the same order, so each counter moves just when its list
        // got a path. With judges "pil im", "pil" and "im" for three files, the Pillow results 0
        // and 1 go to the first two, and the ImageMagick results 0 and 1 to the first and third.
        for (const PeerFile& file : files_) {
            for (const std::string& judge : file.judges) {
                // Keys look like "rle4_5.im".
                decoded_[file.name + "." + judge] = judge == "pil" ? pillow[nextPillow++] : magick[nextMagick++];
            }
        }
    }

    static void TearDownTestSuite() {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }

    // A failed ASSERT here keeps the test body from running, so the tests may rely on both peers,
    // a finished script and at least one file. An empty list has to fail as well: the loop over
    // the files would otherwise pass without comparing anything.
    void SetUp() override {
        // A missing peer fails rather than skips: a run without them would judge nothing.
        ASSERT_TRUE(peersPresent()) << python << " with PIL and " << convert
                                    << " are needed (./run setup installs them)";
        ASSERT_TRUE(problem_.empty()) << problem_;
        ASSERT_FALSE(files_.empty());
    }

    // Static because SetUpTestSuite runs without a fixture object. Empty until the peers have been
    // found.
    static std::filesystem::path folder_;
    // In manifest order; decodeWithPeers depends on the order not changing between its two walks.
    static std::vector<PeerFile> files_;
    static std::map<std::string, PeerPixels> decoded_;  // by file name and judge
    static std::string problem_;
};

std::filesystem::path PeerFilesTest::folder_;
std::vector<PeerFile> PeerFilesTest::files_;
std::map<std::string, PeerPixels> PeerFilesTest::decoded_;
std::string PeerFilesTest::problem_;

// Each file is compared in up to three ways: its colours with the source image, its colours with
// each judge's, and its indices and palette with Pillow's where the script saved them.
TEST_F(PeerFilesTest, TheModuleDeliversWhatThePeersDecode) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const PeerFile& file : files_) {
        SCOPED_TRACE(file.name);
        // A new host for each file, so that the check at the end of the loop sees the traces of
        // one read only.
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = host.readFile((folder_ / (file.name + ".bmp")).string());
        // Ends the whole test, not just this file: without an image the comparisons below mean
        // nothing.
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(outcome.image.cols, file.width);
        // A top-down file has a negative height, but the host is to get a plain row count: -19 in
        // the header arrives as 19 rows.
        EXPECT_EQ(outcome.image.rows, std::abs(file.height));
        // Three bytes a pixel in the order red, green, blue, top row first, which is the layout of
        // both the .src.rgb files and the peers' pixels, so whole images compare as byte strings.
        Bytes colours;
        for (const Rgb& c : hostColours(outcome.image)) {
            colours.insert(colours.end(), {c.r, c.g, c.b});
        }
        // Independent of the peers: a file that the module and a peer misread in the same way
        // still fails here.
        EXPECT_EQ(colours, readFileBytes((folder_ / (file.name + ".src.rgb")).string())) << "the image the file was made from";
        for (const std::string& judge : file.judges) {
            SCOPED_TRACE(judge);
            // A key that is not in the map yields a new PeerPixels with decoded false, so a lost
            // result fails at the next line rather than comparing as an empty image.
            const PeerPixels& peer = decoded_[file.name + "." + judge];
            ASSERT_TRUE(peer.decoded) << peer.error;
            EXPECT_EQ(colours, peer.rgb);
        }
        const std::filesystem::path indices = folder_ / (file.name + ".pil.idx");
        // The index file exists only where Pillow is a judge and opened the file in its palette
        // mode; the hand-made RLE files, judged by ImageMagick alone, have none. For 1-bit files
        // the colours compared above are the whole test.
        if (file.depth > 1 && std::filesystem::exists(indices)) {
            // Indexed images arrive with the file's own indices and palette.
            const Bytes pillowIndices = readFileBytes(indices.string());
            // Pillow stores one index a byte even for 4-bit files, so the bytes need only widening
            // to the type hostIndices returns.
            EXPECT_EQ(hostIndices(outcome.image), std::vector<uint32_t>(pillowIndices.begin(), pillowIndices.end()));
            const Bytes palette = readFileBytes((folder_ / (file.name + ".pil.pal")).string());
            // Pillow's palette may hold more entries than the depth can address, or fewer. For a
            // 4-bit file with 768 palette bytes this is min(256, 16) = 16 entries; with 30 bytes
            // it would be 10.
            const size_t entries = std::min<size_t>(palette.size() / 3, size_t(1) << file.depth);
            for (size_t i = 0; i < entries; ++i) {
                // The host keeps one table for each colour, while Pillow's bytes run red, green,
                // blue entry by entry: entry 2 is at bytes 6, 7 and 8.
                EXPECT_EQ(outcome.image.palette[0][i], palette[3 * i]) << "entry " << i;
                EXPECT_EQ(outcome.image.palette[1][i], palette[3 * i + 1]) << "entry " << i;
                EXPECT_EQ(outcome.image.palette[2][i], palette[3 * i + 2]) << "entry " << i;
            }
        }
        // Both expected counts are the number of rows, already compared with the header's height
        // above.
        expectReadLeftClean(host, outcome.image.rows, outcome.image.rows);
    }
}

// Every depth and compression the module reads, with every kind of header and row order that
// applies, is among the files, each at every width.
TEST_F(PeerFilesTest, ThePeerFilesCoverEveryLayoutTheModuleReads) {
    typedef std::tuple<uint32_t, int, uint32_t, bool> Layout;  // header size, depth, compression, top-down
    // Files that share a layout add to the same set, such as pil8 and pil8gray, so a layout may
    // get its widths from more than one source.
    std::map<Layout, std::set<int>> widths;
    for (const PeerFile& file : files_) {
        widths[Layout(file.headerSize, file.depth, file.compression, file.height < 0)].insert(file.width);
    }
    // The same list as widths in the script; the two must change together. Around 32 a 1-bit row
    // grows from 4 to 8 bytes, at 9 a 4-bit row does, and at 8 bits the widths 1 to 4 need 3, 2, 1
    // and 0 bytes of padding.
    const std::set<int> paddingWidths = {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33};
    // Layouts outside this list may occur among the files and are not looked at. The script's
    // header_108 is applied to 8- and 24-bit files only, so the 1-bit layout with 108 bytes
    // depends on the header ImageMagick chooses for im1v5.
    const Layout needed[] = {
        {40, 1, 0, false}, {40, 4, 0, false},  {40, 8, 0, false},  {40, 24, 0, false}, {40, 8, 1, false},
        {40, 4, 2, false}, {12, 1, 0, false},  {12, 4, 0, false},  {12, 8, 0, false},  {12, 24, 0, false},
        {40, 1, 0, true},  {40, 4, 0, true},   {40, 8, 0, true},   {40, 24, 0, true},  {108, 1, 0, false},
        {108, 8, 0, false}, {108, 24, 0, false}, {124, 4, 0, false}, {124, 8, 0, false}, {124, 24, 0, false},
    };
    for (const Layout& layout : needed) {
        SCOPED_TRACE(testing::Message() << "header " << std::get<0>(layout) << ", " << std::get<1>(layout)
                                        << " bits, compression " << std::get<2>(layout)
                                        << (std::get<3>(layout) ? ", top-down" : ""));
        // A layout that no file has gives an empty set here and fails. The sets must be equal, so
        // a width added to the script alone fails too.
        EXPECT_EQ(widths[layout], paddingWidths);
    }
}

}  // namespace

#endif
