/*
 * Answers the dialogs of the code under test from a queue that the test fills beforehand. The
 * constructor installs the object as the dialog service, the expect calls append steps, and each
 * service call has next() take the front step and check it. A mismatch is reported as a non-fatal
 * failure and the call returns a refusing or empty answer, so the test runs on.
 */
#include "support/DialogScript.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace testsupport {

namespace {
const char* typeName(int type)
{
    // Indexed by Step::Type, so the order must follow that enum: File is 2 and gives "file
    // dialog".
    static const char* const names[] = {"message box", "input box", "file dialog", "modal dialog"};
    return names[type];
}
} // namespace

DialogScript::DialogScript() : m_previous(&ui::dialogs())
{
    ui::setDialogService(this);
}

DialogScript::~DialogScript()
{
    // A script opened inside another (a helper's own) hands the boxes back to the outer one.
    ui::setDialogService(m_previous);
    // Steps that next() took are gone from the queue even if they did not match, so none is
    // reported twice.
    for (const Step& s : m_script)
        ADD_FAILURE() << "Expected " << typeName(s.type) << " \"" << s.match.toStdString() << "\" was never shown";
}

DialogScript& DialogScript::expectMessage(const QString& text, ui::Button answer, std::function<void()> meanwhile)
{
    m_script.push_back({Step::Message, text, answer, {}, {}, std::move(meanwhile)});
    return *this;
}

DialogScript& DialogScript::expectInput(const QString& prompt, std::optional<QString> answer)
{
    m_script.push_back({Step::Input, prompt, ui::Ok, std::move(answer), {}});
    return *this;
}

DialogScript& DialogScript::expectFile(const QString& answer)
{
    m_script.push_back({Step::File, {}, ui::Ok, answer, {}});
    return *this;
}

DialogScript& DialogScript::expectDialog(const QString& name, std::function<int(QDialog&)> action)
{
    m_script.push_back({Step::Dialog, name, ui::Ok, {}, std::move(action)});
    return *this;
}

std::optional<DialogScript::Step> DialogScript::next(Step::Type type, const QString& shown)
{
    if (m_script.empty()) {
        ADD_FAILURE() << "Unexpected " << typeName(type) << ": \"" << shown.toStdString() << "\"";
        return std::nullopt;
    }
    // Copied before the pop, which destroys the queued step. A mismatch uses the step up too, so
    // the next box meets the following expectation.
    Step s = m_script.front();
    m_script.pop_front();
    if (s.type != type) {
        ADD_FAILURE() << "Expected " << typeName(s.type) << " \"" << s.match.toStdString() << "\", got "
                      << typeName(type) << " \"" << shown.toStdString() << "\"";
        return std::nullopt;
    }
    // File steps carry no text to match, so a file dialog's title is not checked.
    if (type != Step::File && !s.match.isEmpty() && !shown.contains(s.match)) {
        ADD_FAILURE() << "Expected " << typeName(type) << " \"" << s.match.toStdString() << "\", got \""
                      << shown.toStdString() << "\"";
        return std::nullopt;
    }
    return s;
}

ui::Button DialogScript::message(const ui::MessageRequest& request)
{
    m_messages.push_back(request);
    const auto s = next(Step::Message, request.text);
    // The most cautious button offered: a Yes/No box gets No, a box with OK alone gets OK.
    if (!s)
        return (request.buttons & ui::Cancel) ? ui::Cancel : (request.buttons & ui::No) ? ui::No : ui::Ok;
    EXPECT_TRUE(request.buttons & s->answer) << "The box \"" << request.text.toStdString() << "\" has no such button";
    // The step is already off the queue, so a box opened in here takes the one after it.
    if (s->meanwhile)
        s->meanwhile();
    return s->answer;
}

std::optional<QString> DialogScript::input(const ui::InputRequest& request)
{
    m_inputs.push_back(request);
    const auto s = next(Step::Input, request.prompt);
    return s ? s->text : std::nullopt;
}

QString DialogScript::fileName(const ui::FileRequest& request)
{
    m_files.push_back(request);
    const auto s = next(Step::File, request.title);
    return s && s->text ? *s->text : QString();
}

int DialogScript::execModal(QDialog& dialog)
{
    // Class and object name are joined so that a part of either one matches.
    const QString shown = QString::fromLatin1(dialog.metaObject()->className()) + ' ' + dialog.objectName();
    const auto s = next(Step::Dialog, shown);
    if (!s)
        return QDialog::Rejected;
    // Clears a result left from earlier use, so a dialog the action never accepts counts as
    // rejected.
    dialog.setResult(QDialog::Rejected);
    return s->action ? s->action(dialog) : dialog.result();
}

} // namespace testsupport
