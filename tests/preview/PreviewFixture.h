#pragma once

#include "platform/data/Packet.h"
#include "preview/Report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace previewtest {

/// A field of a test packet.
data::FieldDef fieldDef(const QString& name, data::FieldKind kind, int size = 0);
/// Rows of a small sales listing: 3 customers, `perCustomer` lines each, amounts 1..n.
data::DataPacket salesRows(int perCustomer = 40);
/// The one header row: company title and SField_1 (the report title).
data::DataPacket headerRow();
/// A listing template: page header, column header, group by customer with sums, detail,
/// summary with total and count, page footer with page N of M.
QByteArray salesTemplate(const QString& title = QStringLiteral("銷貨明細表"));
/// A small-page template for picture exports (two pages of 100 x 60 mm).
QByteArray smallTemplate();

/// The texts of one page, in drawing order.
QStringList pageTexts(const vellumry::Report& report, int page);
/// A laid-out report of the sales template over the sales rows.
std::unique_ptr<vellumry::Report> salesReport(int perCustomer = 40);

/// A program folder in a scratch directory with rtm/ and rtm/modify, the library linked in, and
/// os::programDir() pointed at it for the test's lifetime.
class ProgramFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString& relative) const { return m_dir.path() + '/' + relative; }
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    /// rpttemp.ini and the packets as the caller writes them, all rights granted; the sales rows of
    /// `perCustomer` lines for each customer.
    void handOver(const QString& templateName = QStringLiteral("1001001"), bool rights = true,
                  int perCustomer = 40) const;
    /// Runs a program with arguments; its standard output, or nothing when the program is missing.
    static std::optional<QString> run(const QString& program, const QStringList& args);

    QTemporaryDir m_dir;
};

} // namespace previewtest
