#pragma once

#include "core/FrmSearchStoryProd.h"
#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <initializer_list>
#include <utility>

namespace testsupport {

/// What a handheld tool hands over: a packet of scanned codes and quantities, written to `file`.
inline void writeScans(const QString& file, std::initializer_list<std::pair<const char*, double>> rows)
{
    data::ClientDataSet scans;
    scans.addField("TEMPPRODID", data::FieldKind::String, 20);
    scans.addField("P_QTY", data::FieldKind::Float);
    scans.createDataSet();
    for (const auto& [code, qty] : rows) {
        scans.append();
        scans.fieldByName("TEMPPRODID")->setAsString(QString::fromUtf8(code));
        scans.fieldByName("P_QTY")->setAsFloat(qty);
        scans.post();
    }
    scans.saveToFile(file);
}

/// Drives the history picker as a clerk who ticks every row it lists and confirms.
inline int pickEveryHistoryRow(QDialog& dlg)
{
    auto& d = static_cast<core::TFormSearchStoryProd&>(dlg);
    d.show();
    QApplication::setActiveWindow(&d);
    d.pickAll();
    d.confirm();
    return d.result();
}

} // namespace testsupport
