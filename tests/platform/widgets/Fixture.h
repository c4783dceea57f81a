/*
 * Builds the customer rows that the control and grid tests share, adding them through the set's
 * own append and post, then merging the change log so that they count as original data, and
 * returning to the first row before the source is attached.
 */
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QStringList>
#include <memory>

/// An in-memory customer set: CORP_ID, CORP_NAME, BIRTHDAY (masked), VIP_YN, SEX, plus rows.
struct CustomerSet {
    data::ClientDataSet set;
    data::DataSource source;
    QStringList log;

    explicit CustomerSet(int rows = 3)
    {
        set.addField("CORP_ID", data::FieldKind::WideString, 10);
        set.addField("CORP_NAME", data::FieldKind::WideString, 40)->setDisplayLabel(QStringLiteral("客戶名稱"));
        set.addField("BIRTHDAY", data::FieldKind::WideString, 10);
        set.addField("VIP_YN", data::FieldKind::WideString, 1);
        set.addField("SEX", data::FieldKind::WideString, 1);
        set.createDataSet();
        for (int i = 1; i <= rows; ++i) {
            set.append();
            set.fieldByName("CORP_ID")->setAsString(QStringLiteral("C%1").arg(i, 3, 10, QChar('0')));
            set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("客戶%1").arg(i));
            set.fieldByName("VIP_YN")->setAsString(i == 1 ? "Y" : i == 2 ? "N" : "?");
            set.fieldByName("SEX")->setAsString(i == 1 ? "M" : "F");
            set.post();
        }
        set.mergeChangeLog();
        set.first();
        source.setDataSet(&set);
        // Hooked up last so the log starts empty and holds only what a test causes. Both handlers
        // capture this, and the source points at set, so the object must stay where it was built.
        set.beforeEdit = [this](data::ClientDataSet&) { log << "beforeEdit"; };
        set.beforePost = [this](data::ClientDataSet&) { log << "beforePost"; };
    }
};
