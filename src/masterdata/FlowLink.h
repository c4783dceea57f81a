#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace masterdata {

/// A flow-page link that names a menu item: everything after the first "?" is the menu caption
/// ("36<銷貨單據維護>"), the text before its first "<" the item number.
struct FlowLink {
    QString caption;
    QString itemNo;
};

/// A link's address as written in the page, with its percent-encoding ("%3C" for "<") undone.
QString linkAddress(const QUrl& url);

/// The menu item a link address names; nothing unless the address holds "?" and "<".
std::optional<FlowLink> parseFlowLink(const QString& address);

enum class FlowLinkResult { Ignored, Refused, Opened };

/// Follows a flow-page link: the browse right first (refused: the warning item number +
/// "功能權限不足..!"), then the main menu's click of that caption.
FlowLinkResult openFlowLink(const QString& address, const std::function<bool(const QString& itemNo)>& canBrowse,
                            const std::function<void(const QString& caption)>& directClick);

} // namespace masterdata
