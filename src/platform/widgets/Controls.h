#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace widgets {

/// A speed button: its object name, caption and hint (left empty when `hint` is empty); it takes
/// no focus.
QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption, const QString& hint = {});

/// Fixes a box's width so that `sample` shows whole in the box's own font, frame and margins included.
void fitWidthToText(QLineEdit* box, const QString& sample);

/// A box that shows a figure the program works out (a profit, a balance) for the user to read: a
/// text set while it has no focus is shown once per event-loop turn, however often it changes in
/// that turn; text() gives the latest at once.
class FigureBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit FigureBox(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void setText(const QString& text);
    /// The same for a text `make` gives when the box shows or is read: a figure that changes many
    /// times in one turn is formatted once.
    void setText(std::function<QString()> make);
    QString text() const;
    void clear() { setText(QString()); }

  private:
    void showNow();
    void queue();
    QString m_pending;
    std::function<QString()> m_make;
    bool m_queued = false;
};

/// Pages with the tabs at the bottom; pages can be hidden and shown at run time. Enter on it
/// moves the focus on, as on the other data-entry controls.
class PageControl : public QTabWidget {
    Q_OBJECT
  public:
    explicit PageControl(QWidget* parent = nullptr);
    /// Adds a page; its object name is the page's name and it is tagged as a tab page.
    QWidget* addPage(const QString& objectName, const QString& caption);
    /// The same, placed before the page now at `index`.
    QWidget* insertPage(int index, const QString& objectName, const QString& caption);
    void setPageVisible(QWidget* page, bool visible);
    bool isPageVisible(QWidget* page) const;
    QWidget* activePage() const { return currentWidget(); }
    void setActivePage(QWidget* page) { setCurrentWidget(page); }

  signals:
    /// The active page changed (OnChange); then the new page's pageShown (its OnShow).
    void changed();
    void pageShown(QWidget* page);
};

/// A page that scrolls when its content does not fit instead of squashing it: the content gets at
/// least its minimum size and otherwise all the room there is (so its grids take the spare room).
/// Takes no focus itself and scrolls the focused control into view.
class ScrollPage : public QScrollArea {
    Q_OBJECT
  public:
    /// `content` becomes the scrolled widget.
    ScrollPage(QWidget* content, QWidget* parent);
    /// Room for the whole content without scroll bars, so a window opened at its size hint shows every field.
    QSize sizeHint() const override;

  private:
    void focusChanged(QWidget* now);
};

/// One collapsible category of a side bar.
class CategoryPanel : public QWidget {
    Q_OBJECT
  public:
    CategoryPanel(const QString& caption, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);

  signals:
    void toggled(bool collapsed);

  private:
    QToolButton* m_header;
    QWidget* m_content;
};

/// A side bar of collapsible categories stacked from the top.
class CategoryPanelGroup : public QWidget {
    Q_OBJECT
  public:
    explicit CategoryPanelGroup(QWidget* parent = nullptr);
    CategoryPanel* addCategory(const QString& objectName, const QString& caption);

  private:
    QVBoxLayout* m_layout;
};

/// A status bar of fixed-width text panels (six by default); a double click names the panel.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit PanelStatusBar(QWidget* parent = nullptr, int panels = 6);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    void setPanelWidth(int index, int width);
    QLabel* panel(int index) const { return m_panels.value(index); }

  signals:
    void panelDoubleClicked(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<QLabel*> m_panels;
};

/// A row of clickable favourites, each with a hint.
class FavouritesBar : public QWidget {
    Q_OBJECT
  public:
    explicit FavouritesBar(QWidget* parent = nullptr);
    /// Adds an item; `key` comes back with itemClicked.
    QToolButton* addItem(const QString& caption, const QString& hint, const QString& key);
    void clearItems();
    int itemCount() const;

  signals:
    void itemClicked(const QString& key);

  private:
    QVBoxLayout* m_layout;
};

/// A picture stretched over its area. A missing or unreadable file raises the platform's file error.
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent = nullptr);
    void loadFromFile(const QString& path);
    void setImage(const QImage& image);
    void clear();
    const QImage& image() const { return m_image; }
    /// Off: drawn at its size, centred.
    void setStretch(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_image;
    bool m_stretch = true;
};

/// A month calendar that confirms a date with a double click or Enter.
class MonthCalendar : public QCalendarWidget {
    Q_OBJECT
  public:
    explicit MonthCalendar(QWidget* parent = nullptr);

  signals:
    void confirmed(const QDate& date);
};

/// A strip painted with a gradient between two colours, with an optional caption.
class GradientStrip : public QWidget {
    Q_OBJECT
  public:
    explicit GradientStrip(QWidget* parent = nullptr);
    void setColors(const QColor& from, const QColor& to);
    void setVertical(bool vertical);
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_from = QColor(0x3A, 0x6E, 0xA5);
    QColor m_to = QColor(0xD6, 0xE4, 0xF2);
    bool m_vertical = false;
    QString m_caption;
};

/// Runs `fn` (through the dispatcher) when the widget is clicked with the left button; for boxes
/// and labels that have no click signal of their own.
void onClick(QWidget* widget, std::function<void()> fn);
/// The same for a double click.
void onDoubleClick(QWidget* widget, std::function<void()> fn);

} // namespace widgets
