#pragma once

#include "platform/ui/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace testsupport {

/// The scripted dialog service: while it lives, every message box, input box, file dialog and
/// modal dialog takes the next expectation of the script and answers from it, without a nested
/// event loop. A box the script does not expect fails the test, and so do expectations left over.
class DialogScript : public ui::DialogService {
  public:
    DialogScript();
    ~DialogScript() override;

    /// A message box whose text contains `text` ("" matches any), answered with `answer`; `meanwhile`
    /// is what happens elsewhere while the box waits for the clerk (a colleague's commit).
    DialogScript& expectMessage(const QString& text, ui::Button answer = ui::Ok, std::function<void()> meanwhile = {});
    /// An input box whose prompt contains `prompt`, answered with the text (nothing = cancel).
    DialogScript& expectInput(const QString& prompt, std::optional<QString> answer);
    /// A file dialog, answered with the name ("" = cancel).
    DialogScript& expectFile(const QString& answer);
    /// A modal dialog of this class or object name; the action drives it and returns its result.
    DialogScript& expectDialog(const QString& name, std::function<int(QDialog&)> action);

    /// Every message box shown so far, in order.
    const std::vector<ui::MessageRequest>& messages() const { return m_messages; }
    const std::vector<ui::InputRequest>& inputs() const { return m_inputs; }
    const std::vector<ui::FileRequest>& files() const { return m_files; }
    /// Expectations not used yet.
    int pending() const { return int(m_script.size()); }

    ui::Button message(const ui::MessageRequest& request) override;
    std::optional<QString> input(const ui::InputRequest& request) override;
    QString fileName(const ui::FileRequest& request) override;
    int execModal(QDialog& dialog) override;

  private:
    struct Step {
        enum Type { Message, Input, File, Dialog } type;
        QString match;
        ui::Button answer = ui::Ok;
        std::optional<QString> text;
        std::function<int(QDialog&)> action;
        std::function<void()> meanwhile = {};
    };
    std::optional<Step> next(Step::Type type, const QString& shown);

    std::deque<Step> m_script;
    std::vector<ui::MessageRequest> m_messages;
    std::vector<ui::InputRequest> m_inputs;
    std::vector<ui::FileRequest> m_files;
    ui::DialogService* m_previous = nullptr;
};

/// Answers every box as a person pressing Enter would, and every dialog as Esc: for tests that open
/// forms whose first steps may ask or refuse, which is not what they look at.
class AnswerAll : public ui::DialogService {
  public:
    AnswerAll() { ui::setDialogService(this); }
    ~AnswerAll() override { ui::setDialogService(nullptr); }
    AnswerAll(const AnswerAll&) = delete;
    AnswerAll& operator=(const AnswerAll&) = delete;
    ui::Button message(const ui::MessageRequest& request) override { return request.defaultButton; }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return 0; }
};

/// Answers every question Yes and every other box OK, and keeps what the clerk was told: for tests
/// that drive a form through confirmations and look only at the messages left behind.
class AnswerYes : public ui::DialogService {
  public:
    AnswerYes() { ui::setDialogService(this); }
    ~AnswerYes() override { ui::setDialogService(nullptr); }
    AnswerYes(const AnswerYes&) = delete;
    AnswerYes& operator=(const AnswerYes&) = delete;
    ui::Button message(const ui::MessageRequest& request) override
    {
        texts << request.text;
        return request.buttons & ui::Yes ? ui::Yes : ui::Ok;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return 0; }
    bool said(const QString& words) const { return texts.join(QLatin1Char('|')).contains(words); }
    QStringList texts;
};

} // namespace testsupport
