#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QUuid>

#include <optional>

// A row of the people window's list: a 26-point face circle (or its symbol), the title on one
// line (plain text, cut with an ellipsis), the count in small grey digits of one width on the
// right, and a rounded accent background when the row is the one chosen. The whole row takes
// the clicks.
class PeopleRow final : public QAbstractButton
{
    Q_OBJECT

public:
    // `person` is none for the row of the unnamed faces.
    PeopleRow(const std::optional<QUuid> &person, const QByteArray &picture,
        const QString &fallback, const QString &title, int count, bool chosen,
        QWidget *parent = nullptr);

    const std::optional<QUuid> &person() const { return m_person; }
    const QString &title() const { return m_title; }
    int count() const { return m_count; }
    bool isChosen() const { return m_chosen; }
    // The font the count is drawn in.
    QFont countFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QUuid> m_person;
    QByteArray m_picture;
    QString m_fallback;
    QString m_title;
    int m_count;
    bool m_chosen;
};
