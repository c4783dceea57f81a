#pragma once

#include "platform/ui/Form.h"

#include <QList>
#include <QPointer>
#include <QSet>

class QFrame;
class QLabel;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace widgets {
class PictureBox;
}

namespace reports {

/// The report center: the groups of REPORT_MENU with the reports the user's role may preview, a
/// sample picture of the report last clicked, and a double click that opens the report's window.
class TFormReportCenter : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormReportCenter(QWidget* owner = nullptr);
    ~TFormReportCenter() override;

    /// Reports of REPORT_MENU that no form of this program shows: never listed.
    static const QSet<int>& reportsWithoutForm();

    /// Lists the groups with the reports the role may preview.
    void loadReports();
    void showReportSample(QTreeWidgetItem* item);
    void openReport(QTreeWidgetItem* item);
    /// An opened group closes the others.
    void collapseOtherGroups(QTreeWidgetItem* item);

    QFrame* topStrip;
    QToolButton* reloadButton;
    QFrame* treePanel;
    QTreeWidget* reportTree; ///< groups, each with its reports; column 2 (hidden) holds the report number
    QSplitter* splitter;
    QFrame* samplePanel;
    QFrame* titleStrip;
    QLabel* reportTitleLabel;
    QFrame* picturePanel;
    widgets::PictureBox* samplePicture;
    QFrame* statusStrip;
    QLabel* statusLabel;

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    void showPicture(const QString& reportNo);

    QList<QPointer<ui::Form>> m_openedReports; ///< the report windows opened here, closed with it
};

} // namespace reports
