// A clerk types a sale and a goods receipt by keys on a real X server, with the product picker, and
// the program stalls at the moments a busy machine stalls it: the keys typed on reach the line and
// every quantity is saved as typed.
#include "core/document/DocumentForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FrmMainErp.h"
#include "support/MainMenu.h"
#include "support/ProgramSession.h"
#include "support/SmallFirm.h"
#include "support/XKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::XKeyboard;

class PickerKeys : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::setDialogService(nullptr);
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("x11keys"));
        testsupport::seedASmallFirm(*session);
        session->exec(
            QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S001', '永信工具', '0')"));
        session->exec(QStringLiteral("UPDATE PRODUCT SET DEL_FLAG_YN = 'N'"));
        window = std::make_unique<shell::TFormMainErp>();
        // Short of the screen's corner, where the pointer waits.
        window->setGeometry(0, 0, 1200, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        keyboard.pointerAway();
    }
    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    document::TFormDocument* open(int item)
    {
        auto* form = dynamic_cast<document::TFormDocument*>(testsupport::openFromMenu(*window, item));
        if (form) {
            form->parentWidget()->showMaximized();
            QTest::qWait(100);
        }
        return form;
    }

    /// Types `symbol` until `done`, at most `times` times.
    bool typeUntil(xcb_keysym_t symbol, const std::function<bool()>& done, int times = 6)
    {
        for (int i = 0; i < times && !done(); ++i) {
            keyboard.type(symbol);
            keyboard.sync();
            (void)QTest::qWaitFor(done, 300);
        }
        return done();
    }

    XKeyboard keyboard;
    std::unique_ptr<testsupport::ProgramSession> session;
    std::unique_ptr<shell::TFormMainErp> window;
};

TEST_F(PickerKeys, EveryQuantityTypedAroundThePickerIsSavedAsTyped)
{
    const struct {
        int item;
        const char* party;
        const char* detail;
    } documents[] = {{36, "C001", "CUSTSALE_DETAIL"}, {31, "S001", "PURCHASE_DETAIL"}};
    enum When { WithF3, AsThePickerLeaves, CodeWithF2, AllWithF2 };
    const struct {
        const char* name;
        When when;
        const char* product; ///< the line the quantity belongs to
        const char* quantity;
    } picks[] = {
        // Two products marked by Enter (P001 and P002); the quantity is the last one's.
        {"quantity typed with F3", WithF3, "P002", "27"},
        {"quantity typed as the picker leaves the screen", AsThePickerLeaves, "P002", "38"},
        // Typed in the picker before it was on the screen, which finds the product; F3 takes it.
        {"code typed with F2", CodeWithF2, "P003", "45"},
        {"code, F3 and quantity typed with F2", AllWithF2, "P004", "61"},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.item);
        document::TFormDocument* form = open(d.item);
        ASSERT_NE(form, nullptr);
        const auto at = [form](const char* field) {
            return form->linesGrid->selectedField() &&
                   form->linesGrid->selectedField()->fieldName() == QLatin1String(field);
        };
        // The quantity cell's editor open on the line, with what was typed in it (null: not typed yet).
        const auto typedIn = [&](const char* product, const char* quantity) {
            const auto* editor = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
            return at("V_QTY") && editor && form->linesGrid->isAncestorOf(editor) &&
                   form->CDS_DataSub->fieldByName(QStringLiteral("TEMPPRODID"))->asString() == QLatin1String(product) &&
                   (!quantity || editor->text().trimmed() == QLatin1String(quantity));
        };
        keyboard.type(XKeyboard::kF5);
        keyboard.type(XKeyboard::kReturn);
        keyboard.type(d.party);
        keyboard.type(XKeyboard::kReturn);
        keyboard.sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return at("TEMPPRODID"); }, 5000));
        for (const auto& p : picks) {
            SCOPED_TRACE(p.name);
            testsupport::WhenADialogLeaves leaving([&] {
                if (p.when == AsThePickerLeaves) {
                    keyboard.type(p.quantity);
                    keyboard.sync();
                }
            });
            if (p.when != AllWithF2)
                testsupport::onceADialogHasTheKeys([&] {
                    if (p.when != CodeWithF2) {
                        keyboard.type(XKeyboard::kReturn);
                        keyboard.type(XKeyboard::kReturn);
                    }
                    keyboard.type(XKeyboard::kF3);
                    if (p.when == WithF3)
                        keyboard.type(p.quantity);
                    keyboard.sync();
                });
            // The program reads F2 and what follows it at once, as a busy machine does.
            keyboard.type(XKeyboard::kF2);
            if (p.when == CodeWithF2 || p.when == AllWithF2)
                keyboard.type(p.product);
            if (p.when == AllWithF2) {
                keyboard.type(XKeyboard::kF3);
                keyboard.type(p.quantity);
            }
            keyboard.sync();
            if (p.when == CodeWithF2) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return typedIn(p.product, nullptr); }, 10000));
                keyboard.type(p.quantity);
                keyboard.sync();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return typedIn(p.product, p.quantity); }, 10000))
                << form->CDS_DataSub->fieldByName(QStringLiteral("TEMPPRODID"))->asString().toStdString();
            // On to the next line's code.
            const int lines = form->CDS_DataSub->recordCount();
            ASSERT_TRUE(typeUntil(XKeyboard::kReturn, [&] { return form->CDS_DataSub->recordCount() > lines; }));
        }
        keyboard.type(XKeyboard::kF8);
        keyboard.sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->CDS_DataMaster->state() == data::DataSetState::Browse; }, 5000));
        const QString number = form->CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
        EXPECT_EQ(testsupport::savedLines(*session, d.detail, number), "P001=1,P001=1,P002=27,P002=38,P003=45,P004=61");
        delete form->parentWidget();
        QTest::qWait(100);
    }
}

} // namespace
