// Prints a data packet file (binary or XML) as text: fields, then one line per row.
#include "platform/Errors.h"
#include "platform/data/Packet.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cdsdump FILE\n");
        return 2;
    }
    try {
        const data::DataPacket p = data::DataPacket::loadFromFile(QString::fromLocal8Bit(argv[1]));
        const QByteArray text = p.dump().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "cdsdump: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
