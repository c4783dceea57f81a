#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace vellumry {

/// A font as a template names it; sizes are points.
struct FontSpec {
    QString family;
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

/// One thing drawn in a band. Positions are millimetres from the band's top-left corner.
struct Item {
    enum Kind { Text, Field, Sum, Count, System, Line, Box, Image, Barcode };
    Kind kind = Text;
    QRectF rect;
    QString text;     ///< Text: literal with {placeholders}; System: the value name
    QString pipeline; ///< Field, Sum: "DBPipeline1".."3"; empty means the band's pipeline
    QString field;    ///< Field, Sum, Barcode (the value it encodes)
    QString format;   ///< display format of numbers and dates
    QString scope;    ///< Sum, Count in a detail band: "group" (innermost, default) or "report"
    FontSpec font;
    bool hasFont = false; ///< false: the template's default font
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    double penWidth = 0.2; ///< Line, Box, in millimetres
    QColor fill;           ///< Box; invalid for none
    QString file;          ///< Image: relative to the template's folder
    QByteArray imageData;  ///< Image: embedded file content
};

/// A horizontal strip of the page: printed once, per page, per row or per group change.
struct Band {
    enum Kind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
    Kind kind = Detail;
    double height = 6;
    /// Detail: the rows it walks; empty means the report's main pipeline. A column header or summary of
    /// another pipeline is that set's own: printed before its rows (and atop each page they continue
    /// on) or after them.
    QString pipeline;
    QString group;        ///< GroupHeader, GroupFooter: the field of the main pipeline that breaks
    bool newPage = false; ///< GroupHeader: each group starts on a new page
    std::vector<Item> items;
};

/// Paper, orientation and margins; all lengths in millimetres.
struct PageSetup {
    QString paper = QStringLiteral("A4");
    bool landscape = false;
    double width = 210, height = 297; ///< the paper in portrait, from the paper name or as given
    double left = 10, top = 10, right = 10, bottom = 10;
    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
};

/// A report template: page set-up, default font, bands. Read from and written to a JSON text.
struct Template {
    QString name;
    QString pipeline = QStringLiteral("DBPipeline1"); ///< main pipeline: the rows that detail and groups walk
    PageSetup page;
    FontSpec font{QStringLiteral("新細明體"), 10};
    std::vector<Band> bands;
    QString folder; ///< where the file lies, for image files; not saved

    /// Group fields in nesting order, outermost first (first appearance among the group bands).
    QStringList groups() const;
};

/// Reads a template file. Throws platform::Error naming the file and the line of a fault.
Template loadTemplate(const QString& path);
/// Parses template text; `source` names it in error messages.
Template parseTemplate(const QByteArray& json, const QString& source);
/// The template as indented JSON text, as loadTemplate reads it.
QByteArray templateToJson(const Template& t);
/// Writes the template; throws platform::Error when the file cannot be written.
void saveTemplate(const Template& t, const QString& path);

/// Names used in the file and in the designer.
QString bandKindName(Band::Kind kind);
QString itemKindName(Item::Kind kind);
/// Caption of a band kind in the designer ("明細", ...).
QString bandCaption(Band::Kind kind);

} // namespace vellumry
