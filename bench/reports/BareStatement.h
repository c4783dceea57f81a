#pragma once

// A report's statements on their own, as the benchmarks set them against the report's run.

#include "core/report/ReportForm.h"
#include "core/report/WorkTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace benchdata {

/// The report's statements on their own (its work tables made and filled), every row fetched and every
/// value read; milliseconds, the rows in `rows`, and in `firstPageMs` when given the milliseconds to the
/// first 40 rows (a page's). TALLYVO_BENCH_PLAN prints the plan of the rows.
inline double bareStatement(db::Connection& c, const core::ReportDescription& report, const core::ReportRun& run,
                            int& rows, double* firstPageMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<core::WorkTable>> tables;
    auto named = [&tables](core::ReportStatement s) {
        for (size_t i = tables.size(); i-- > 0;)
            s.sql.replace(i == 0 ? core::kWorkTable : QStringLiteral("{WORK%1}").arg(i + 1), tables[i]->name());
        return s;
    };
    for (size_t i = 0; i < report.workTables.size(); ++i)
        tables.push_back(std::make_unique<core::WorkTable>(c, core::workTableName(report.number, int(i))));
    for (const core::ReportWorkTable& w : report.workTables)
        for (const core::RunStatement& f : w.fill)
            named(f(run)).exec(c);
    const core::ReportStatement s = named(report.rows(run));
    db::Query q(c, s.sql);
    for (const auto& p : s.params)
        q.bind(p.first, p.second);
    if (qEnvironmentVariableIsSet("TALLYVO_BENCH_PLAN"))
        std::printf("plan of %s: %s\n", qPrintable(report.number), qPrintable(q.plan()));
    q.open();
    const int columns = q.columnCount();
    rows = 0;
    qint64 sink = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            sink += q.value(i).isNull() ? 0 : 1;
        if (++rows == 40 && firstPageMs)
            *firstPageMs = t.nsecsElapsed() / 1e6;
    }
    if (rows < 40 && firstPageMs)
        *firstPageMs = t.nsecsElapsed() / 1e6;
    return t.nsecsElapsed() / 1e6 + (sink < 0 ? 1 : 0);
}

} // namespace benchdata
