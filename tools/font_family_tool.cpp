// Build-time step: writes a font renamed to a family and style, so the program registers
// ready-made faces straight from its resources instead of rewriting them at every start.
// Usage: font_family_tool <in> <out> <family> <style>
#include "font_data.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <in> <out> <family> <style>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray font = zp::fontWithFamily(in.readAll(), QString::fromLocal8Bit(argv[3]),
                                               QString::fromLocal8Bit(argv[4]));
    if (font.isEmpty()) {
        std::fprintf(stderr, "%s is no font this tool can read\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(font) != font.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
