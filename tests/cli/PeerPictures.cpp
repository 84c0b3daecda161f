/*
 * Has outside imaging programs write sample pictures into a folder, together with the pixels they
 * decode from them, for tests to compare against. A Python script is stored in that folder and run
 * through the shell; it saves one drawing in many formats, puts the raw RGBA beside each and lists
 * names and sizes in a report. The C++ side then reads the report line by line and loads the raw
 * pixels for each name. Blending those pixels over a background is a separate step that needs no
 * peer program, so it is built on Windows too, where the rest is left out.
 */
#include "PeerPictures.h"

#if !defined(_WIN32)

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Debian's own programs, whose packages the build installs.
const char pythonProgram[] = "/usr/bin/python3";

// Writes each picture, then decodes each as Pillow does (its first frame) into NAME.rgba and
// a line "NAME WIDTH HEIGHT" of the report. PAM, which Pillow does not read, is written by
// hand, its pixels those it was written from; the tiled TIFFs and the one of planes apart by ImageMagick.
const char peerScript[] = R"(import subprocess, sys
from PIL import Image
folder = sys.argv[1]

def drawing(width, height):
    image = Image.new('RGB', (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            pixels[x, y] = ((x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x * y * 3) % 256)
    return image

def seeThrough(image):
    alpha = bytes(255 if y % 2 == 0 else x * 255 // (image.width - 1) for y in range(image.height) for x in range(image.width))
    rgba = image.convert('RGBA')
    rgba.putalpha(Image.frombytes('L', image.size, alpha))
    return rgba

# Odd sizes: rows of no multiple of 4 bytes, bitmap rows that end inside a byte.
base = drawing(37, 23)
few = base.quantize(5)
written = {}

def pam(path, image, tuple_type, maxval=255):
    samples = image.tobytes() if maxval == 255 else bytes(1 if v else 0 for v in image.getdata())
    header = 'P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n' % (
        image.width, image.height, len(image.getbands()), maxval, tuple_type)
    open(path, 'wb').write(header.encode() + samples)
    written[path] = image

def magick(path, image, *options):
    image.save(path + '.png')
    subprocess.run(['/usr/bin/convert-im6.q16', path + '.png'] + list(options) + [path], check=True)

recipes = [
    ('photo.jpg', lambda p: base.save(p, quality=90, dpi=(150, 150))),
    ('gray.jpg', lambda p: base.convert('L').save(p)),
    ('progressive.jpg', lambda p: base.save(p, progressive=True, dpi=(300, 300))),
    ('cmyk.jpg', lambda p: base.convert('CMYK').save(p)),
    ('palette.gif', lambda p: few.save(p, interlace=False)),
    ('interlaced.gif', lambda p: few.save(p, interlace=True)),
    ('transparent.gif', lambda p: few.save(p, transparency=2, interlace=False)),
    ('animated.gif', lambda p: few.save(p, save_all=True, append_images=[base.rotate(180).quantize(3)], interlace=False)),
    ('bilevel.tif', lambda p: base.convert('1').save(p, dpi=(200, 200))),
    ('gray.tif', lambda p: base.convert('L').save(p, compression='tiff_lzw')),
    ('palette.tif', lambda p: few.save(p)),
    ('rgb.tif', lambda p: base.save(p, dpi=(300, 300), compression='tiff_adobe_deflate')),
    ('alpha.tif', lambda p: seeThrough(base).save(p)),
    ('tiled.tif', lambda p: magick(p, base, '-define', 'tiff:tile-geometry=16x16')),
    ('tiledalpha.tif', lambda p: magick(p, seeThrough(base), '-define', 'tiff:tile-geometry=16x16')),
    ('planes.tif', lambda p: magick(p, base, '-interlace', 'plane')),
    ('lossless.webp', lambda p: base.save(p, lossless=True)),
    ('alpha.webp', lambda p: seeThrough(base).save(p, lossless=True)),
    ('lossy.webp', lambda p: base.save(p, quality=75)),
    ('animated.webp', lambda p: base.save(p, save_all=True, append_images=[base.rotate(180)], lossless=True)),
    ('alpha.pam', lambda p: pam(p, seeThrough(base), 'RGB_ALPHA')),
    ('gray.pam', lambda p: pam(p, base.convert('L'), 'GRAYSCALE')),
    ('bilevel.pam', lambda p: pam(p, base.convert('1'), 'BLACKANDWHITE', 1)),
]
with open(folder + '/peer.txt', 'w') as report:
    for name, write in recipes:
        path = folder + '/' + name
        write(path)
        image = written[path] if path in written else Image.open(path)
        image.seek(0)
        rgba = image.convert('RGBA')
        open(path + '.rgba', 'wb').write(rgba.tobytes())
        report.write('%s %d %d\n' % (name, rgba.width, rgba.height))
)";

// Single quotes make the shell take spaces and special characters in a path literally. The text
// must hold no single quote itself, as that would end the quoting.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

// Works in three steps whose order matters: store the script, run it, read what it reported. The
// error text is set only when the run fails, and the pictures come back in the order of the
// report.
std::vector<PeerPicture> writePeerPictures(const TempFolder& folder, std::string* error) {
    const std::string script = folder.file("peer.py");
    // sizeof counts the zero byte that ends the literal; the - 1 keeps it out of the script file.
    writeBytes(script, Bytes(peerScript, peerScript + sizeof peerScript - 1));
    const std::string command = std::string(pythonProgram) + " " + quoted(script) + " " + quoted(folder.file(""));
    // A result other than 0 covers a Python that could not be started, a missing Pillow and a
    // failed ImageMagick call alike, since the script runs the latter with check=True and so ends
    // with an exception.
    if (std::system(command.c_str()) != 0) {
        *error = "Pillow or ImageMagick did not write the pictures";
        return {};
    }
    std::vector<PeerPicture> pictures;
    std::ifstream report(folder.file("peer.txt"));
    PeerPicture picture;
    // A report line such as "photo.jpg 37 23" fills the three fields. Extraction splits at white
    // space, so picture names must hold none; the loop ends when the report has no further line.
    while (report >> picture.name >> picture.width >> picture.height) {
        // For a picture of 37 by 23 pixels this file holds 37 * 23 * 4 = 3404 bytes. The same
        // PeerPicture is filled again on every turn, and push_back stores a copy of it.
        picture.rgba = readBytes(folder.file(picture.name + ".rgba"));
        pictures.push_back(picture);
    }
    return pictures;
}

#endif

// The tests compare the result with bmphost's output for equality, so the rounding here must stay
// the same as bmphost's.
std::vector<Rgb> compositedOver(const PeerPicture& picture, Rgb background) {
    std::vector<Rgb> pixels;
    // Writing i + 3 < size() avoids a subtraction that would wrap around for an empty vector.
    // Empty input gives no pixels, and an incomplete last group of four is passed over.
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        const uint8_t* pixel = &picture.rgba[i];
        // Adding 127 before the division rounds to the nearest value. Sample 200 with alpha 200
        // over 255: 40000 + 14025 = 54025, plus 127 is 54152, and divided by 255 gives 212, where
        // plain division would give 211. Alpha 255 returns the sample and alpha 0 the background.
        // The sums are done in int, so they do not overflow a byte.
        auto over = [&](uint8_t sample, uint8_t under) {
            return static_cast<uint8_t>((sample * pixel[3] + under * (255 - pixel[3]) + 127) / 255);
        };
        pixels.push_back({over(pixel[0], background.r), over(pixel[1], background.g), over(pixel[2], background.b)});
    }
    return pixels;
}
