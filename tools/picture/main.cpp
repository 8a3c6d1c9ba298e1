// Draws the calculator's stored picture and writes it as a JPEG.
//   picture_generator OUTPUT.jpg [--preview PREVIEW.png]

#include "JpegEncoder.h"
#include "Slippers.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

picture::RgbImage toRgb(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    picture::RgbImage rgb;
    rgb.width = image.width();
    rgb.height = image.height();
    const auto rowBytes = static_cast<std::size_t>(rgb.width) * 3;
    rgb.rgb.resize(rowBytes * static_cast<std::size_t>(rgb.height));
    for (int y = 0; y < rgb.height; ++y)
        std::memcpy(rgb.rgb.data() + rowBytes * static_cast<std::size_t>(y), image.constScanLine(y), rowBytes);
    return rgb;
}

} // namespace

int main(int argc, char **argv)
{
    // No application object: painting on a QImage needs no display, so the
    // generator runs on a bare build machine.
    std::string output;
    std::string preview;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--preview" && i + 1 < argc)
            preview = argv[++i];
        else if (output.empty() && arg.rfind("--", 0) != 0)
            output = arg;
        else {
            std::fprintf(stderr, "usage: %s OUTPUT.jpg [--preview PREVIEW.png]\n", argv[0]);
            return 2;
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg [--preview PREVIEW.png]\n", argv[0]);
        return 2;
    }

    try {
        const QImage drawing = picture::paintSlippers();
        if (!preview.empty() && !drawing.save(QString::fromStdString(preview))) {
            std::fprintf(stderr, "cannot write %s\n", preview.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> jpeg = picture::encodeJpeg(toRgb(drawing));
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", output.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", output.c_str(), jpeg.size());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
