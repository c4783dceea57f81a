#pragma once

#include "platform/data/Packet.h"
#include "preview/Template.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace tools {

/// A caption and the field whose value it names.
struct Labelled {
    QString caption;
    QString field;
};

/// A column of the printed lines.
struct PrintColumn {
    QString field;
    QString caption;
    double width = 20; ///< millimetres
    QString format;    ///< numbers: display format; empty for text
};

/// One printed document kind or master-data list: where its rows come from and how the page reads.
struct PrintLayout {
    QString form;  ///< the form name the print button hands over ("FormCustSale")
    QString title; ///< printed large under the firm's name ("銷貨單")
    QString table; ///< the document's master table, or the list's table
    /// Tables of the document's lines, each with the word its lines are marked with on the page
    /// ("耗用", "產出"); empty for a list, which prints the table's rows themselves.
    QList<Labelled> lineTables;
    QString key;            ///< the column the number names ("MASTERBILLID"); for lists the sort order
    QList<Labelled> header; ///< party, date and the like, two to a line
    QList<PrintColumn> columns;
    QList<Labelled> totals; ///< master fields printed under the lines, right-aligned
    QStringList signatures; ///< the boxes signed at the foot

    bool isList() const { return lineTables.isEmpty(); }
    /// The template's name in rtm/.
    QString templateName() const { return form; }
};

/// Every printable kind; one description per kind, the page built from it.
const QList<PrintLayout>& printLayouts();
/// The layout of a form name (case-insensitive), or null.
const PrintLayout* layoutForForm(const QString& form);

/// The A4 template of a layout: firm, title, header box, lines, totals, signature boxes.
vellumry::Template layoutTemplate(const PrintLayout& layout);

/// What a print reads: the header row (DBPipeline2) and the lines (DBPipeline1).
struct PrintData {
    data::DataPacket header;
    data::DataPacket rows;
};

/// Reads one document (or, for a list, every row of the table) into the packets the layout's
/// template names; a field named in `masked` holds the cost mask in place of its value. Throws
/// platform::Error "找不到單據 <number>" when there is no such document.
PrintData readPrintData(db::Connection& connection, const PrintLayout& layout, const QString& number,
                        const QStringList& masked = {});

/// The printed figures of a layout that tell a cost: those of a document kind priced at cost.
QStringList costFigures(const PrintLayout& layout);

} // namespace tools
