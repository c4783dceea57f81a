#include "core/report/PreviewHandover.h"

#include "core/Rights.h"
#include "platform/Errors.h"
#include "platform/data/Packet.h"
#include "platform/data/PacketFile.h"
#include "platform/os/IniFile.h"
#include "platform/os/Library.h"
#include "platform/os/ProgramFolder.h"

#include <QRegularExpression>
#include <exception>

namespace core {

ReportRights reportRights(db::Connection& connection, const QString& userId, const QString& role, const QString& itemNo)
{
    if (userId.compare(QLatin1String("SA"), Qt::CaseInsensitive) == 0)
        return {true, true, true};
    return {GetOrgPowerReportState(connection, role, itemNo, QStringLiteral("S_PRINT")),
            GetOrgPowerReportState(connection, role, itemNo, QStringLiteral("S_EXPORT")),
            GetOrgPowerReportState(connection, role, itemNo, QStringLiteral("S_EDIT"))};
}

namespace {

/// rpttemp.ini and the packets but the rows, which the caller writes to the path it is given.
QString writeHandoverAroundRows(const PreviewPackets& packets, bool rowsGiven, const ReportRights& rights)
{
    // The name becomes a path in rtm/, so it may hold nothing that leaves that folder.
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z_]+$"));
    if (!safe.match(packets.templateName).hasMatch())
        throw platform::Error(QStringLiteral("報表樣板名稱不正確：%1").arg(packets.templateName));
    if (!rowsGiven || !packets.header)
        throw platform::Error(QStringLiteral("沒有報表資料"));
    const QString dir = os::handoverDir();
    const QString section = QStringLiteral("rpttemp");
    os::IniFile ini(dir + QStringLiteral("/rpttemp.ini"));
    ini.writeString(section, QStringLiteral("path"),
                    os::programDir() + QStringLiteral("/rtm/") + packets.templateName + QStringLiteral(".rtm"));
    ini.writeString(section, QStringLiteral("tempfile"), dir + QStringLiteral("/temp.cds"));
    ini.writeString(section, QStringLiteral("tempfile2"), dir + QStringLiteral("/temp2.cds"));
    if (packets.rows3)
        ini.writeString(section, QStringLiteral("tempfile3"), dir + QStringLiteral("/temp3.cds"));
    else if (packets.clearThird)
        ini.writeString(section, QStringLiteral("tempfile3"), QString());
    ini.writeString(section, QStringLiteral("S_PRINT"), rights.print ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(section, QStringLiteral("S_EXPORT"), rights.exportFile ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(section, QStringLiteral("S_EDIT"), rights.edit ? QStringLiteral("1") : QStringLiteral("0"));
    // The preview reads the packets back at once in this process: they are written over the last
    // run's files, without the wait for the disk that a kept file's save has.
    data::writePacketFile(packets.header, dir + QStringLiteral("/temp2.cds"));
    if (packets.rows3)
        data::writePacketFile(packets.rows3, dir + QStringLiteral("/temp3.cds"));
    return dir + QStringLiteral("/temp.cds");
}

} // namespace

void writePreviewHandover(const PreviewPackets& packets, const ReportRights& rights)
{
    data::writePacketFile(packets.rows, writeHandoverAroundRows(packets, bool(packets.rows), rights));
}

void showPreview()
{
    os::callLibraryExport(QStringLiteral("Vellumry.DLL"), QStringLiteral("ShowPreview"));
}

void runPreview(const PreviewPackets& packets, const ReportRights& rights)
{
    writePreviewHandover(packets, rights);
    showPreview();
}

void runPreviewAsRowsArrive(const PreviewPackets& packets, data::ClientDataSet& rows, const ReportRights& rights)
{
    data::GrowingPacketFile file(rows, writeHandoverAroundRows(packets, true, rights));
    // The rest is read whether the preview closed or failed: the files end whole either way.
    std::exception_ptr failed;
    try {
        showPreview();
    } catch (...) {
        failed = std::current_exception();
    }
    try {
        file.writeRest();
    } catch (...) {
        if (!failed)
            failed = std::current_exception();
    }
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace core
