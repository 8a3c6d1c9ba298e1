// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Unit1.h"

#include "NumberText.h"
#include "platform/AlignLayout.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Checked.h"
#include "platform/Edit.h"
#include "platform/Errors.h"
#include "platform/GridPanel.h"
#include "platform/Image.h"
#include "platform/MenuItem.h"

#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>

#include <string_view>

using namespace Qt::Literals::StringLiterals;

TForm1* Form1 = nullptr;

namespace {

QFont WindowFont(const QString& family, int characterHeight)
{
    QFont font(family);
    // Where the family is missing the style hint picks the system's
    // sans-serif font, which must cover Cyrillic.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(characterHeight);
    // Regular, whatever the system's own font is.
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

// The window's font: Segoe UI, or where the system lacks it the face Qt puts
// in its place. That face is looked up once and then named: Qt searches the
// system's fonts for a missing family afresh for every script it is asked to
// draw (the window draws Latin and Cyrillic), and a face it holds needs no
// search at all.
QFont WindowFont(int characterHeight)
{
    static const QString family = [] {
        const QString stored = u"Segoe UI"_s;
        const QString drawn = QFontInfo(WindowFont(stored, 12)).family();
        // No face at all where the platform has no fonts (Qt's offscreen
        // platform on Windows): keep the name.
        return drawn.isEmpty() ? stored : drawn;
    }();
    return WindowFont(family, characterHeight);
}

std::u16string_view TextOf(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString TextOf(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

bool IsOperator(QChar c)
{
    return c == u'*' || c == u'+' || c == u'-' || c == u'/';
}

// Texts that no digit can extend into a number: a digit starts a new entry.
bool IsUnreadableResult(const QString& display)
{
    return display == u"Error" || display == u"INF" || display == u"-INF" || display == u"NAN";
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : TForm(parent)
{
    setWindowTitle(QStringLiteral(CALC_PRODUCT_NAME));
    setFont(WindowFont(12));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new TAlignLayout(client);

    // Created back to front: the picture lies under the display and the keypad
    // until they are hidden.
    Image1 = new TImage(client);
    Image1->SetPictureFile(u":/picture.jpg"_s);
    layout->AddControl(Image1, alClient);

    Edit1 = new TEdit(client);
    Edit1->setFont(WindowFont(21));
    Edit1->setFixedHeight(38);
    Edit1->setReadOnly(true);
    Edit1->SetText(u"0"_s);
    Edit1->setAccessibleName(u"Дисплей"_s);
    layout->AddControl(Edit1, alTop);

    // The panel starts with a two-by-two grid; FormCreate lays out the keypad.
    GridPanel1 = new TGridPanel(client);
    for (TCellCollection* cells : {&GridPanel1->RowCollection, &GridPanel1->ColumnCollection}) {
        cells->Add().SetValue(50);
        cells->Add().SetValue(50);
    }
    layout->AddControl(GridPanel1, alClient);

    MainMenu1 = menuBar();
    N1 = MainMenu1->addMenu(u"окно"_s);
    N2 = new TMenuItem(u"Блокировать изменение размера"_s, this);
    N2->setCheckable(true);
    N1->addAction(N2);
    ConnectEvent(N2, &QAction::triggered, this, &TForm1::N2Click);
    N3 = new TMenuItem(u"Вацапки"_s, this);
    N1->addAction(N3);
    ConnectEvent(N3, &QAction::triggered, this, &TForm1::N3Click);

    SetClientSize(300, 300);
    CenterOnScreen();

    Application.Dispatch([this] { FormCreate(this); });
}

void TForm1::FormCreate(QObject* /*Sender*/)
{
    const TBoundedArray<QString, 1, 9> numbers{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s};
    const TBoundedArray<QString, 0, 3> ops{u"+"_s, u"-"_s, u"*"_s, u"/"_s};

    Edit1->SetText(u"0"_s);
    FFirstValue = 0;
    FCurrentOp = 0;
    FShouldClear = false;

    GridPanel1->RowCollection.Clear();
    GridPanel1->ColumnCollection.Clear();
    for (int i = 0; i < 4; ++i)
        GridPanel1->RowCollection.Add().SetValue(25);
    for (int i = 0; i < 4; ++i)
        GridPanel1->ColumnCollection.Add().SetValue(25);

    for (int i = 1; i <= 9; ++i)
        AddButton(numbers[i], 2 - (i - 1) / 3, (i - 1) % 3);
    AddButton(u"0"_s, 3, 0);
    for (int i = 0; i <= 3; ++i)
        AddButton(ops[i], i, 3);
    AddButton(u"="_s, 3, 2);
    AddButton(u"C"_s, 3, 1);
}

void TForm1::AddButton(const QString& Caption, int ARow, int ACol)
{
    auto* Btn = new TButton(GridPanel1);
    Btn->setText(Caption);
    ConnectEvent(Btn, &QPushButton::clicked, this, &TForm1::ButtonClick);
    GridPanel1->ControlCollection.AddControl(Btn, ACol, ARow);
}

void TForm1::ButtonClick(QObject* Sender)
{
    const auto* button = qobject_cast<const QPushButton*>(Sender);
    if (button == nullptr)
        throw EInvalidCast();
    const QString BtnCaption = button->text();

    if (BtnCaption == u"C") {
        Edit1->SetText(u"0"_s);
        FCurrentOp = 0;
        FFirstValue = 0;
    } else if (BtnCaption == u"=") {
        Evaluate();
    } else if (const QChar first = CharAt(BtnCaption, 0); IsOperator(first)) {
        FFirstValue = StrToFloat(TextOf(Edit1->Text()), FormatSettings);
        FCurrentOp = first.unicode();
        FShouldClear = true;
    } else {
        if (FShouldClear) {
            Edit1->SetText(QString());
            FShouldClear = false;
        }
        const QString display = Edit1->Text();
        if (display == u"0" || IsUnreadableResult(display))
            Edit1->SetText(BtnCaption);
        else
            Edit1->SetText(display + BtnCaption);
    }
}

void TForm1::Evaluate()
{
    const double SecondValue = StrToFloat(TextOf(Edit1->Text()), FormatSettings);
    double result = 0;
    switch (FCurrentOp) {
    case u'+':
        result = FFirstValue + SecondValue;
        break;
    case u'-':
        result = FFirstValue - SecondValue;
        break;
    case u'*':
        result = FFirstValue * SecondValue;
        break;
    case u'/':
        if (SecondValue == 0) {
            Edit1->SetText(u"Error"_s);
            return;
        }
        result = FFirstValue / SecondValue;
        break;
    default:
        return;
    }
    Edit1->SetText(TextOf(FloatToStr(result, FormatSettings)));
    FCurrentOp = 0;
    FFirstValue = 0;
}

void TForm1::N2Click(QObject* /*Sender*/)
{
    if (N2->Checked()) {
        SetBorderStyle(bsSizeable);
        // Unlocking gives the maximize button back, so the toggle undoes itself.
        SetBorderIcons(BorderIcons() | biMaximize);
        N2->SetChecked(false);
    } else {
        SetBorderStyle(bsSingle);
        SetBorderIcons(BorderIcons() & ~TBorderIcons(biMaximize));
        N2->SetChecked(true);
    }
}

void TForm1::N3Click(QObject* /*Sender*/)
{
    Edit1->hide();
    GridPanel1->hide();
    SetWindowState(wsMaximized);
    SetBorderStyle(bsNone);
    Image1->show();
}
