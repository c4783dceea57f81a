// Reading a dbconfig.txt of many keys: the time should grow with the number of lines, not its square.
#include "platform/db/Params.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    for (const int keys : {10000, 20000, 40000, 80000}) {
        QString text;
        for (int i = 0; i < keys; ++i)
            text += QStringLiteral("Key%1=value %1\r\n").arg(i);
        QElapsedTimer t;
        t.start();
        const db::Params p = db::Params::fromText(text);
        std::printf("%6d keys: %8.2f ms (%lld read)\n", keys, t.nsecsElapsed() / 1e6, qlonglong(p.items().size()));
    }
    return 0;
}
