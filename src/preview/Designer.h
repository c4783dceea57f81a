#pragma once

#include "preview/Report.h"
#include "preview/Template.h"

#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace vellumry {

class DesignCanvas;

/// The template designer: bands and items drawn as they print; items are picked, moved and sized
/// with the mouse and edited in the property panel; bands and items are added and deleted; every
/// change can be undone; the preview tab shows the template filled with the report's data. Saving
/// writes the user's copy (rtm/modify), never the shipped template.
class TFormDesigner : public QDialog {
    Q_OBJECT
  public:
    TFormDesigner(const Template& t, const Pipelines& data, const QString& savePath, QWidget* parent = nullptr);
    ~TFormDesigner() override;

    const Template& currentTemplate() const { return m_template; }
    /// Where the last save wrote; empty when nothing was saved.
    const QString& savedPath() const { return m_savedPath; }

    /// The selected item as (band, item); item -1 when a band is selected, band -1 for nothing.
    std::pair<int, int> selection() const { return {m_band, m_item}; }
    void select(int band, int item);
    /// Moves or sizes the selected item by millimetres, as a mouse drag does (one undo step).
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void addItem(Item::Kind kind);
    void deleteSelected();
    void addBand(Band::Kind kind);
    void undo();
    bool canUndo() const { return !m_undo.empty(); }
    void save();
    /// Renders the preview tab's pages again from the template as it stands.
    void refreshPreview();
    int previewPageCount() const;

    QPushButton* BtnSave;
    QPushButton* BtnUndo;
    QPushButton* BtnDelete;
    QComboBox* CbAddItem;
    QComboBox* CbAddBand;
    QTabWidget* Tabs;

    // Property panel
    QLineEdit* EdText;
    QComboBox* CbField;
    QLineEdit* EdFormat;
    QComboBox* CbFont;
    QDoubleSpinBox* SpFontSize;
    QCheckBox* ChkBold;
    QComboBox* CbAlign;
    QDoubleSpinBox* SpX;
    QDoubleSpinBox* SpY;
    QDoubleSpinBox* SpW;
    QDoubleSpinBox* SpH;
    QDoubleSpinBox* SpBandHeight;

  private:
    friend class DesignCanvas;
    void checkpoint();
    void changed();
    void loadProperties();
    void applyProperties();
    Item* selectedItem();

    Template m_template;
    Pipelines m_data;
    QString m_savePath;
    QString m_savedPath;
    int m_band = -1, m_item = -1;
    std::vector<QByteArray> m_undo;
    bool m_loading = false;
    DesignCanvas* m_canvas;
    QScrollArea* m_scroll;
    class PreviewPane;
    PreviewPane* m_preview;
    std::unique_ptr<Report> m_previewReport;
};

} // namespace vellumry
