#include "TFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

// fontconfig does not index the Wine fonts, so the file is loaded by path.
constexpr const char* MsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QString FamilyFor(const std::string& Name)
{
    if (Name == "MS Sans Serif") {
        static const QString loaded = [] {
            const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(MsSansSerifFile));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            return families.isEmpty() ? QString() : families.first();
        }();
        if (!loaded.isEmpty())
            return loaded;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return QString::fromStdString(Name);
}

} // namespace

void TFont::SetName(std::string Name)
{
    name_ = std::move(Name);
    Changed();
}

void TFont::SetHeight(int Height)
{
    height_ = Height;
    Changed();
}

void TFont::SetColor(TColor Color)
{
    if (Color == color_)
        return;
    color_ = Color;
    Changed();
}

void TFont::Assign(const TFont& Other)
{
    name_ = Other.name_;
    height_ = Other.height_;
    color_ = Other.color_;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

QFont ToQFont(const TFont& Font)
{
    QFont font(FamilyFor(Font.Name()));
    font.setPixelSize(std::max(1, std::abs(Font.Height())));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
