/*
 * Decodes the address of a flow-page link and splits off the menu caption and item number, so that
 * openFlowLink can check the browse right and pass the click on.
 */
#include "masterdata/FlowLink.h"

#include "platform/ui/Dialogs.h"

namespace masterdata {

QString linkAddress(const QUrl& url)
{
    // Encoding the whole URL first gives the decoder one uniform form, whatever parts QUrl already
    // held decoded.
    return QUrl::fromPercentEncoding(url.toEncoded());
}

std::optional<FlowLink> parseFlowLink(const QString& address)
{
    const int q = address.indexOf(QLatin1Char('?'));
    if (q < 0 || !address.contains(QLatin1Char('<')))
        return std::nullopt;
    FlowLink link;
    link.caption = address.mid(q + 1);
    const int lt = link.caption.indexOf(QLatin1Char('<'));
    // A "<" before the "?" only: the caption has none and names no item.
    if (lt < 0)
        return std::nullopt;
    link.itemNo = link.caption.left(lt);
    return link;
}

FlowLinkResult openFlowLink(const QString& address, const std::function<bool(const QString&)>& canBrowse,
                            const std::function<void(const QString&)>& directClick)
{
    const auto link = parseFlowLink(address);
    if (!link)
        return FlowLinkResult::Ignored;
    // A missing canBrowse counts as no right, while a missing directClick still returns Opened.
    if (!canBrowse || !canBrowse(link->itemNo)) {
        ui::showWarning(link->itemNo + QStringLiteral("功能權限不足..!"));
        return FlowLinkResult::Refused;
    }
    if (directClick)
        directClick(link->caption);
    return FlowLinkResult::Opened;
}

} // namespace masterdata
