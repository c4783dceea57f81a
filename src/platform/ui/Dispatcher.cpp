#include "platform/ui/Dispatcher.h"

#include "platform/Errors.h"
#include "platform/db/Error.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <utility>

namespace ui {

QString exceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(std::move(e));
    } catch (const db::Error& x) {
        return x.userMessage();
    } catch (const platform::Error& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("發生未預期的錯誤。");
    }
}

void handleException(const std::exception_ptr& e)
{
    if (!e)
        return;
    try {
        std::rethrow_exception(e);
    } catch (const platform::SilentAbort&) {
        return;
    } catch (...) {
    }
    try {
        showErrorBox(exceptionMessage(e));
    } catch (...) {
        // a failing error box must not take the loop down
    }
}

bool guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        handleException();
        return false;
    }
}

void singleShot(int ms, QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(ms, context, guard(std::move(fn)));
}

int guardExport(const std::function<int()>& fn, int failValue)
{
    try {
        return fn();
    } catch (...) {
        handleException();
        return failValue;
    }
}

namespace {

/// Qt's texts that the distribution's Traditional Chinese file leaves in English: the kinds the file
/// dialog's list shows. Asked before that file; every other text is left to it.
class QtTextGaps : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return {};
        static const std::pair<const char*, const char*> texts[] = {
            {"Folder", "資料夾"}, {"File Folder", "資料夾"}, {"Drive", "磁碟機"},    {"Shortcut", "捷徑"},
            {"Alias", "替身"},    {"Unknown", "不明"},       {"%1 File", "%1 檔案"}, {"File", "檔案"},
        };
        for (const auto& [english, chinese] : texts)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(chinese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    applyCjkFont();
    // Qt's own texts (file dialogs, edit menus) in Traditional Chinese like the rest of the program.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                      QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    installTranslator(new QtTextGaps(this));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException();
        return false;
    }
}

} // namespace ui
