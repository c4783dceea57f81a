#pragma once

#include "core/report/FrmReportBase.h"

/// A report as the report forms will be written: date and customer panels, a work table filled with
/// bound conditions, rows read from it, the header, then the spreadsheet step or the preview.
class TForm1099001 : public core::TFormReportBase {
    Q_OBJECT
  public:
    explicit TForm1099001(QWidget* owner = nullptr);
    void SpeedButton2Click() override;

    QString workTable; ///< the last run's work table
    QString lastStatement;

  protected:
    void onCreate() override;
};

/// A template over the test report's rows and header.
QByteArray testReportTemplate();
