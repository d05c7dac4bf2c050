/*
 * Builds the ready-made searches and picks a symbol for each from its name. The helpers start from
 * SearchRule::forField, so an example's rule carries the same defaults as a new one, and then set
 * the operator and the value. The names tie the two halves together: icon looks for pieces of the
 * texts written in all(), so rewording a name can lose its symbol.
 */
#include "search/SearchExamples.h"

#include <utility>

namespace {

SearchRule rule(SearchField field, SearchOp op, const QString &text = {})
{
    SearchRule made = SearchRule::forField(field);
    made.op = op;
    made.text = text;
    return made;
}

SearchRule choiceRule(SearchField field, const QString &choice)
{
    SearchRule made = rule(field, SearchOp::isChoice);
    made.choice = choice;
    return made;
}

} // namespace

namespace SearchExamples {

QList<Example> all()
{
    // The flag before each rule list is the query's `all`. The last example needs false: its two
    // rules ask different choices of the same field, and either one is enough.
    return {
        { QStringLiteral("Las mejores (4 ★ o más)"),
            { true, { rule(SearchField::rating, SearchOp::gte, QStringLiteral("4")) } } },
        { QStringLiteral("Teleobjetivo con poca luz"),
            { true,
                { rule(SearchField::focal, SearchOp::gte, QStringLiteral("200")),
                    rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) } } },
        { QStringLiteral("Sin pie de imagen ni titular"),
            { true,
                { rule(SearchField::caption, SearchOp::isEmpty),
                    rule(SearchField::headline, SearchOp::isEmpty) } } },
        { QStringLiteral("Verticales en RAW"),
            { true,
                { choiceRule(SearchField::orientation, QStringLiteral("v")),
                    choiceRule(SearchField::fileType, QStringLiteral("raw")) } } },
        { QStringLiteral("Ojos cerrados o desenfocadas"),
            { false,
                { choiceRule(SearchField::sharpness, QStringLiteral("eyes")),
                    choiceRule(SearchField::sharpness, QStringLiteral("blurry")) } } },
    };
}

QString icon(const QString &name)
{
    static const std::pair<const char16_t *, const char16_t *> table[] = {
        { u"★", u"star.fill" },
        { u"Teleobjetivo", u"moon.stars" },
        { u"pie", u"text.badge.xmark" },
        { u"Verticales", u"rectangle.portrait" },
        { u"Ojos", u"eye.slash" },
    };
    // The first row found in the name wins, and letter case counts. "Sin pie de imagen ni titular"
    // passes two rows and stops at "pie".
    for (const auto &[part, symbol] : table) {
        if (name.contains(QString::fromUtf16(part)))
            return QString::fromUtf16(symbol);
    }
    return QStringLiteral("lightbulb");
}

} // namespace SearchExamples
