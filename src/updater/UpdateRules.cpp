/*
 * Holds the updater's rules that need no window: reading, writing and comparing versions, taking
 * the server's answer apart, building the two request addresses and wording the refusals. A
 * version is four numbers, and text that does not fit gives no value instead of an error, while an
 * unusable server answer throws platform::Error. The functions share no state; what they need, the
 * current time included, is passed in.
 */
#include "updater/UpdateRules.h"

#include "platform/Errors.h"
#include "platform/os/Archive.h"
#include "platform/os/Xml.h"

#include <QDomNodeList>
#include <QStringList>
#include <QUrl>

namespace updater {

// Takes one to four numbers separated by dots and fills the rest with 0: "1.2" gives 1.2.0.0. An
// empty part, as in "1..2", a sign, a letter or a fifth number refuses the whole text.
std::optional<Version> parseVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split('.');
    if (parts.size() > 4)
        return std::nullopt;
    Version v{0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        // Each number is one half of a file-version word.
        bool ok = !p.isEmpty() && p.size() <= 5 &&
                  std::all_of(p.begin(), p.end(), [](QChar c) { return c >= '0' && c <= '9'; });
        // The length limit still lets "70000" through to the conversion; the range test then
        // refuses it.
        const int n = ok ? p.toInt(&ok) : 0;
        if (!ok || n > 65535)
            return std::nullopt;
        v[size_t(i)] = n;
    }
    return v;
}

// Accepts the number with or without the prefix: "Ver 2.5" and "2.5" both give 2.5.0.0.
std::optional<Version> versionFromInfo(const QString& line)
{
    QString text = line.trimmed();
    if (text.startsWith(QLatin1String("Ver "), Qt::CaseInsensitive))
        text = text.mid(4);
    return parseVersion(text);
}

QString versionText(const Version& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

// Compares number by number from the left, so 1.10 is newer than 1.9, which a text comparison
// would turn round. If either text does not parse the result is false.
bool isNewer(const QString& candidate, const QString& current)
{
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    return a && b && *a > *b;
}

VersionAnswer readVersionAnswer(const QByteArray& xml)
{
    // The entries are the children of the root's first child and are taken by position, whatever
    // their names: 0 is the file number, 2 the version, 3 the signature. Reordering them on the
    // server would break this.
    const QDomNodeList items = os::parseXml(xml).documentElement().firstChild().childNodes();
    if (items.size() < 3)
        throw platform::Error(QStringLiteral("The version answer has fewer than three entries"));
    VersionAnswer answer;
    answer.fileNumber = items.at(0).toElement().text().trimmed();
    answer.newestVersion = items.at(2).toElement().text().trimmed();
    if (items.size() > 3)
        answer.signature = QByteArray::fromBase64(items.at(3).toElement().text().trimmed().toLatin1());
    if (answer.fileNumber.isEmpty() || answer.newestVersion.isEmpty())
        throw platform::Error(QStringLiteral("The version answer has no file number or version"));
    return answer;
}

namespace {
// Cuts closing slashes from a configured host, because the paths added to it begin with one.
QString base(const QString& host)
{
    QString h = host.trimmed();
    while (h.endsWith('/'))
        h.chop(1);
    return h;
}
} // namespace

QString versionRequestUrl(const QString& host, const Version& current, const QTime& now)
{
    return base(host) + QStringLiteral("/tallyvo/index.php?version=") + versionText(current) +
           QStringLiteral("&&drti=") + now.toString(QStringLiteral("HHmmsszzz"));
}

// The file number comes from the server's answer and is percent-encoded, so that "A&1" travels as
// "A%261" and does not split the query.
QString downloadUrl(const QString& host, const QString& fileNumber, const QDateTime& now)
{
    return base(host) + QStringLiteral("/tallyvo/download.php?file_id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(fileNumber)) + QStringLiteral("&&downtime=") +
           now.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

namespace {
// Gives only the middle of a sentence, which unpackRefusal() puts after the version. TooLarge and
// errors that are not an ArchiveError share the general wording at the end.
QString refusalReason(const platform::Error& error)
{
    using Reason = os::ArchiveError::Reason;
    if (const auto* refused = dynamic_cast<const os::ArchiveError*>(&error)) {
        switch (refused->reason()) {
        case Reason::Damaged:
            return QStringLiteral("不完整或已損毀,無法解壓縮");
        case Reason::UnsafeEntry:
            return QStringLiteral("含有會寫到程式資料夾以外的檔案,已拒絕解壓縮");
        case Reason::Stopped:
            return QStringLiteral("解壓縮超過時間限制,已停止");
        case Reason::CannotWrite:
            return QStringLiteral("無法寫入程式資料夾,請確認程式資料夾可以寫入");
        case Reason::TooLarge:
            break;
        }
    }
    return QStringLiteral("解壓縮失敗");
}
} // namespace

QString signatureRefusal(const QString& version)
{
    return QStringLiteral("新版本 %1 的更新檔驗證失敗..! 已刪除下載的檔案,系統未更新.").arg(version);
}

QString unpackRefusal(const platform::Error& error, const QString& version)
{
    // The two-value arg() fills both places in one pass, so a percent sign and digit inside the
    // version are not taken for a placeholder.
    return QStringLiteral("新版本 %1 的更新檔%2..\n已刪除下載的檔案,系統未更新.").arg(version, refusalReason(error));
}

} // namespace updater
