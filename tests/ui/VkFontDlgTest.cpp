/*
 * Runs the font dialog and its colour popup modally and checks the answer as a spec string, a
 * LOGFONT and a COLORREF. Steps are queued in a VkModalScript before DoModal, because DoModal does
 * not return until a step has closed the dialog. BuildFontSpec is then called on the still living
 * dialog, with a copy of the input font and often a marker colour, so a value that was not set
 * shows as unchanged. The letters the dialog answers with are also its input for naming attributes
 * to keep, which lets one answer feed the next run.
 */
#include "data/VkFontHelper.h"
#include "platform/Fonts.h"
#include "ui/VkFontDlg.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Converts the letters one by one in the given order, so comparing two results also checks the
// order in which the dialog reports its codes.
QString Codes(const char* letters)
{
    QString spec;
    for (const char* p = letters; *p; ++p)
        spec += FontSpecCode(char16_t(*p));
    return spec;
}

LOGFONT PlainFont()
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    return font;
}

// The ASSERT macros return from the function they stand in, so this has to return void. A failure
// ends this helper but not the test that called it.
void Select(CVkDlg& d, int listId, const QString& text)
{
    auto* list = d.GetDlgItemAs<QListWidget>(listId);
    ASSERT_NE(list, nullptr);
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

// Sets attribute tab `tab` to the state of radio button `radioId` as the operator would.
void SetAttribute(CVkDlg& d, int tab, int radioId)
{
    // The three radio buttons are shared by the tabs and act on the current one, so the tab has to
    // be switched before the click. Tab 0 is bold, 1 italic and 3 strike-out; button 1007 means
    // on, 1008 off and 1009 keep.
    d.GetDlgItemAs<QTabBar>(1010)->setCurrentIndex(tab);
    d.GetDlgItemAs<QRadioButton>(radioId)->click();
}

struct SpecCase {
    const char* name;
    const char* keep;        // attributes given as "no single value"
    int weight, italic, underline, strikeOut;
    // Null when the operator does nothing but press OK.
    std::function<void(CVkDlg&)> operate;
    const char* expectedSpec;
    // Values of the LOGFONT after BuildFontSpec. For a kept attribute they repeat the start value,
    // and the spec has no letter for it.
    int expectWeight, expectItalic, expectUnderline, expectStrikeOut;
};

// G and H are bold on and off, A and B italic, C and D underline, F is strike-out off, and O with
// P stand for face and size. Weight 600 is not 700, so the second case answers H and writes 400.
// In the GCA case underline stays on keep: the font still has 1, but GBF contains neither C nor D.
TEST(VkFontDlg, FontSpecFromTheDialogNamesExactlyWhatWasSet)
{
    InstallFontSubstitutions();
    const SpecCase cases[] = {
        {"plain font, nothing touched: the four attributes are set off", "", 400, 0, 0, 0, nullptr, "HBDF", 400, 0, 0,
         0},
        {"bold only at exactly 700", "", 600, 1, 1, 0, nullptr, "HACF", 400, 1, 1, 0},
        {"kept attributes stay out of the answer", "GAQO", 700, 1, 0, 0, nullptr, "DF", 700, 1, 0, 0},
        {"either code of a pair keeps the attribute", "HBDF", 400, 0, 0, 0, nullptr, "", 400, 0, 0, 0},
        {"kept bold set on, kept italic set off", "GCA", 400, 1, 1, 0,
         [](CVkDlg& d) {
             SetAttribute(d, 0, 1007);
             SetAttribute(d, 1, 1008);
         },
         "GBF", 700, 0, 1, 0},
        {"an attribute put back to keep leaves the font alone", "", 700, 0, 1, 1,
         [](CVkDlg& d) {
             SetAttribute(d, 0, 1009);
             SetAttribute(d, 3, 1009);
         },
         "BC", 700, 0, 1, 1},
        {"face and size picked", "", 400, 0, 0, 0,
         [](CVkDlg& d) {
             Select(d, 1000, u"黑体"_s);
             Select(d, 1001, u"24"_s);
         },
         "OPHBDF", 400, 0, 0, 0},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.name);
        LOGFONT font = PlainFont();
        font.lfWeight = c.weight;
        font.lfItalic = std::uint8_t(c.italic);
        font.lfUnderline = std::uint8_t(c.underline);
        font.lfStrikeOut = std::uint8_t(c.strikeOut);
        CVkFontDlg dlg(font, RGB(0, 0, 255), Codes(c.keep));
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            // Calling an empty std::function throws, so the cases without an action are skipped
            // here.
            if (c.operate)
                c.operate(d);
            d.SendCommand(IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        LOGFONT answer = font;
        COLORREF colour = RGB(1, 2, 3);
        QString spec;
        dlg.BuildFontSpec(&answer, &colour, &spec);
        EXPECT_EQ(spec, Codes(c.expectedSpec));
        EXPECT_EQ(answer.lfWeight, c.expectWeight);
        EXPECT_EQ(answer.lfItalic, c.expectItalic);
        EXPECT_EQ(answer.lfUnderline, c.expectUnderline);
        EXPECT_EQ(answer.lfStrikeOut, c.expectStrikeOut);
        // No case picks a colour, so the marker has to survive although the dialog was given blue.
        EXPECT_EQ(colour, RGB(1, 2, 3));
        // O is expected only in the case that picks a face and a size. In the others both must
        // come back as they were given.
        if (QString::fromLatin1(c.expectedSpec).contains(u'O')) {
            EXPECT_EQ(answer.lfFaceName, u"黑体"_s);
            EXPECT_EQ(answer.lfHeight, 24);
        } else {
            EXPECT_EQ(answer.lfFaceName, font.lfFaceName);
            EXPECT_EQ(answer.lfHeight, font.lfHeight);
        }
    }
}

TEST(VkFontDlg, SpecRoundTripsAsKeepCodes)
{
    // What one run set is given to the next as the attributes that have no single value:
    // the next run starts them unchanged and, untouched, answers only the others.
    LOGFONT font = PlainFont();
    font.lfWeight = 700;
    // Lives outside the block because the first dialog's answer is the second dialog's input.
    QString first;
    {
        // A and C keep italic and underline. Bold at 700 and strike-out at 0 are left to answer,
        // which gives G and F.
        CVkFontDlg dlg(font, 0, Codes("ACO"));
        VkModalScript script;
        script.then([](CVkDlg& d) { d.SendCommand(IDOK); });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        LOGFONT out = font;
        COLORREF colour = 0;
        dlg.BuildFontSpec(&out, &colour, &first);
    }
    EXPECT_EQ(first, Codes("GF"));
    // The constructor already turns the codes into states, so they can be read before DoModal. G
    // here means that bold is kept, not that it is set on.
    CVkFontDlg again(font, 0, first);
    EXPECT_EQ(again.GetState(CVkFontDlg::Bold), CVkFontDlg::StateKeep);
    EXPECT_EQ(again.GetState(CVkFontDlg::StrikeOut), CVkFontDlg::StateKeep);
    EXPECT_EQ(again.GetState(CVkFontDlg::Italic), CVkFontDlg::StateOff);
    EXPECT_EQ(again.GetState(CVkFontDlg::Underline), CVkFontDlg::StateOff);
    VkModalScript script;
    script.then([](CVkDlg& d) {
        // The radio buttons show the state of the tab chosen.
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1009)->isChecked());
        // Italic was missing from the first answer, so it starts from the font's 0 as off.
        // Changing the tab has to reload the shared buttons.
        d.GetDlgItemAs<QTabBar>(1010)->setCurrentIndex(1);
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1008)->isChecked());
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(again.DoModal(), IDOK);
    LOGFONT out = font;
    COLORREF colour = 0;
    QString second;
    again.BuildFontSpec(&out, &colour, &second);
    EXPECT_EQ(second, Codes("BD"));
}

TEST(VkFontDlg, FaceAndSizeOfTheFontAreSelectedUnlessKept)
{
    InstallFontSubstitutions();
    LOGFONT font = PlainFont();
    font.lfFaceName = u"楷体_GB2312"_s;
    font.lfHeight = 22;
    for (const char* keep : {"", "OP"}) {
        CVkFontDlg dlg(font, 0, Codes(keep));
        VkModalScript script;
        // The lists are checked inside the modal loop, as the operator first sees them. OK comes
        // last because it ends the dialog.
        script.then([&](CVkDlg& d) {
            auto* faces = d.GetDlgItemAs<QListWidget>(1000);
            auto* sizes = d.GetDlgItemAs<QListWidget>(1001);
            ASSERT_TRUE(faces && sizes);
            QStringList sizeTexts;
            for (int i = 0; i < sizes->count(); ++i)
                sizeTexts << sizes->item(i)->text();
            EXPECT_EQ(sizeTexts, CVkFontDlg::SizeTexts());
            // Asking for exactly one match also catches a face that is listed twice.
            for (const QString& face : {u"宋体"_s, u"黑体"_s, u"楷体_GB2312"_s, u"仿宋_GB2312"_s})
                EXPECT_EQ(faces->findItems(face, Qt::MatchExactly).size(), 1);
            if (*keep) {
                EXPECT_TRUE(faces->selectedItems().isEmpty());
                EXPECT_TRUE(sizes->selectedItems().isEmpty());
            } else {
                ASSERT_EQ(faces->selectedItems().size(), 1);
                EXPECT_EQ(faces->selectedItems().first()->text(), u"楷体_GB2312"_s);
                ASSERT_EQ(sizes->selectedItems().size(), 1);
                EXPECT_EQ(sizes->selectedItems().first()->text(), u"22"_s);
            }
            d.SendCommand(IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        LOGFONT out = font;
        COLORREF colour = 0;
        QString spec;
        dlg.BuildFontSpec(&out, &colour, &spec);
        // Selecting the given face at the start is not a change.
        EXPECT_FALSE(FontSpecHas(spec, FontSpec::Face));
        EXPECT_FALSE(FontSpecHas(spec, FontSpec::Size));
    }
}

// Clicks a colour cell of the running popup.
void ClickCell(CVkDlg& d, int index)
{
    // The cast is unchecked, so this may be called only from a step that runs while the colour
    // popup is the open dialog.
    auto& popup = static_cast<CVkColorDlg&>(d);
    const QPoint centre = popup.GetCellRect(index).center();
    // The cell rectangle is in the popup's own coordinates, so the event gets its centre as local
    // position and a mapped one as global position. The press alone chooses the colour; no release
    // is sent.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), popup.mapToGlobal(QPointF(centre)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &press);
}

TEST(VkFontDlg, ColourFromThePopupOrLeftAsItIs)
{
    LOGFONT font = PlainFont();
    // expectSet tells whether the dialog holds a colour at the end, expectCode whether that colour
    // is reported as a change. They differ when the popup is cancelled: the green is still held,
    // but no code is given and the marker RGB(9, 9, 9) stays.
    struct ColourCase {
        const char* name;
        const char* keep;
        std::function<void(CVkDlg&)> popup;
        bool expectSet;
        COLORREF expectColour;
        bool expectCode;
    };
    const ColourCase cases[] = {
        {"red clicked", "", [](CVkDlg& d) { ClickCell(d, 5); }, true, RGB(255, 0, 0), true},
        {"kept colour given a colour", "Q", [](CVkDlg& d) { ClickCell(d, 13); }, true, RGB(0, 0, 255), true},
        {"keep pressed", "", [](CVkDlg& d) { d.SendCommand(1008); }, false, RGB(9, 9, 9), false},
        {"popup cancelled", "", [](CVkDlg& d) { d.SendCommand(IDCANCEL); }, true, RGB(9, 9, 9), false},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVkFontDlg dlg(font, RGB(0, 128, 0), Codes(c.keep));
        // -2 is neither a cell nor the -1 for no highlight, so it would show that the popup step
        // never ran.
        int highlightedAtOpen = -2;
        QImage swatch;
        VkModalScript script;
        script
            .then([&](CVkDlg& d) {
                // The click opens the popup modally, so the second step runs inside this call. The
                // swatch below is therefore drawn after the popup has closed.
                d.GetDlgItemAs<QToolButton>(1032)->click();
                QWidget* sw = d.GetDlgItem(1033);
                swatch = QImage(sw->size(), QImage::Format_RGB32);
                sw->render(&swatch);
                d.SendCommand(IDOK);
            })
            .then([&](CVkDlg& d) {
                highlightedAtOpen = static_cast<CVkColorDlg&>(d).GetHighlighted();
                c.popup(d);
            });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // The popup opens with the current colour highlighted, or none when it is kept.
        EXPECT_EQ(highlightedAtOpen, *c.keep ? -1 : 8);
        EXPECT_EQ(dlg.IsColourSet(), c.expectSet);
        LOGFONT out = font;
        COLORREF colour = RGB(9, 9, 9);
        QString spec;
        dlg.BuildFontSpec(&out, &colour, &spec);
        EXPECT_EQ(FontSpecHas(spec, FontSpec::Colour), c.expectCode);
        EXPECT_EQ(colour, c.expectColour);
        // The swatch shows the colour, or white with "保持原状" when the colour is left alone.
        const QColor centre = swatch.pixelColor(swatch.width() - 6, swatch.height() / 2);
        // Set but without a code is the cancelled popup, where the swatch must still show the
        // green the dialog started with.
        if (c.expectSet)
            EXPECT_EQ(ColorrefFromColor(centre), c.expectCode ? c.expectColour : RGB(0, 128, 0));
        else
            EXPECT_EQ(centre, QColor(Qt::white));
    }
}

TEST(VkFontDlg, ColourPopupHasSixteenColoursAndOpensAboveWhenBelowHasNoRoom)
{
    EXPECT_EQ(CVkColorDlg::ColourAt(0), RGB(0, 0, 0));
    EXPECT_EQ(CVkColorDlg::ColourAt(4), RGB(128, 0, 0));
    EXPECT_EQ(CVkColorDlg::LabelAt(4), u"紫色"_s);
    EXPECT_EQ(CVkColorDlg::ColourAt(15), RGB(255, 0, 255));
    EXPECT_EQ(CVkColorDlg::LabelAt(11), u"蓝绿"_s);

    const int screenHeight = QApplication::primaryScreen()->geometry().height();
    // The second position leaves 10 pixels below it, so the popup has to open upwards. With a
    // screen 800 high and a popup 200 high, y is 790 and the expected top is 790 - 200 - 25 = 565.
    for (int y : {40, screenHeight - 10}) {
        CVkColorDlg popup(RGB(192, 192, 192), 30, y, 20);
        VkModalScript script;
        QPoint where;
        QRect leftTop, rightTop;
        int highlighted = -2;
        script.then([&](CVkDlg& d) {
            where = d.pos();
            highlighted = static_cast<CVkColorDlg&>(d).GetHighlighted();
            leftTop = static_cast<CVkColorDlg&>(d).GetCellRect(0);
            rightTop = static_cast<CVkColorDlg&>(d).GetCellRect(8);
            d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(popup.DoModal(), IDCANCEL);
        EXPECT_FALSE(popup.m_bChosen);
        // RGB(192, 192, 192) is colour 3, so the popup finds the cell from the colour value it was
        // given.
        EXPECT_EQ(highlighted, 3);
        EXPECT_EQ(where.x(), 30);
        if (y == 40)
            EXPECT_EQ(where.y(), 40);
        else
            EXPECT_EQ(where.y(), y - popup.height() - 25);
        // Two columns of eight: colour 8 stands right of colour 0 on the same row.
        EXPECT_EQ(leftTop.top(), rightTop.top());
        EXPECT_GT(rightTop.left(), leftTop.right());
    }
}

} // namespace
