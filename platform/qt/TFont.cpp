// The Qt font that draws a form library font.
#include "TFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

// fontconfig does not index the Wine fonts, so the file is loaded by path.
constexpr const char* MsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QString LoadedMsSansSerif()
{
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(MsSansSerifFile));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return loaded;
}

QString SystemSans() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

QString FamilyFor(const std::string& Name, double DevicePixelRatio)
{
    if (Name != "MS Sans Serif")
        return QString::fromStdString(Name);
    if (DevicePixelRatio > 1.0 || LoadedMsSansSerif().isEmpty())
        return SystemSans();
    return LoadedMsSansSerif();
}

// How much the scalable stand-in is condensed so that text keeps the widths
// it has in the bitmap font, and the window's layout holds at any scale.
int StandInStretch(int PixelSize)
{
    if (LoadedMsSansSerif().isEmpty())
        return 100;
    const QString sample = QStringLiteral("Spells in demo: Shield Holy Fire Stone Strength Healing");
    QFont bitmap(LoadedMsSansSerif()), standIn(SystemSans());
    bitmap.setPixelSize(PixelSize);
    standIn.setPixelSize(PixelSize);
    const int wanted = QFontMetrics(bitmap).horizontalAdvance(sample);
    const int has = QFontMetrics(standIn).horizontalAdvance(sample);
    return has > 0 ? std::clamp(100 * wanted / has, 50, 100) : 100;
}

} // namespace

QFont ToQFont(const TFont& Font, double DevicePixelRatio)
{
    QFont font(FamilyFor(Font.Name(), DevicePixelRatio));
    font.setPixelSize(std::max(1, std::abs(Font.Height())));
    if (DevicePixelRatio <= 1.0)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (Font.Name() == "MS Sans Serif")
        font.setStretch(StandInStretch(font.pixelSize()));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
