#include "settings/ShortcutTable.h"

#include "model/CullingKeys.h"

namespace {

struct Line
{
    // What is pressed, written with the key symbols (⌘ ⌥ ⇧ ⌃) of the key table.
    QString keySymbols;
    const char *description;
};

struct Group
{
    const char *title;
    QList<Line> lines;
};

// The turns take the keys the key table gives them ("Atrás" and "Adelante" keep ⌘[ and ⌘]).
QString turnKeys()
{
    return QString::fromUtf8(CullingKeys::rotateLeftKeys) + QStringLiteral(" · ")
        + QString::fromUtf8(CullingKeys::rotateRightKeys);
}

QList<Group> table()
{
    return {
        { "Navegar",
            {
                { QStringLiteral("← → ↑ ↓"), "Moverse entre imágenes" },
                { QStringLiteral("Espacio / Intro"), "Vista grande ↔ miniaturas" },
                { QStringLiteral("Esc"), "Volver a miniaturas / deseleccionar" },
                { QStringLiteral("Inicio / Fin"), "Primera / última imagen" },
                { QStringLiteral("Z · clic en la imagen"), "Zoom (ajustar ↔ 100 % en ese punto)" },
                { QStringLiteral("Arrastrar"), "Mover la imagen ampliada" },
            } },
        { "Comparar",
            {
                { QStringLiteral("C"), "Comparar las 2–4 imágenes seleccionadas / salir" },
                { QStringLiteral("S"),
                    "En la comparación: mover todas a la vez o cada una por su cuenta" },
                { QStringLiteral("Clic en un panel"), "Activarlo (las marcas van a ese panel)" },
                { QStringLiteral("← →"), "Cambiar la imagen del panel activo" },
                { QStringLiteral("Tab"), "Pasar al siguiente panel" },
                { QStringLiteral("Esc"), "Salir de la comparación" },
            } },
        { "Marcar",
            {
                { QStringLiteral("1 … 8"), "Poner color (otra vez: quitar)" },
                { QStringLiteral("0"), "Quitar color" },
                { QStringLiteral("⌘1 … ⌘5"), "Estrellas (⌘0 las quita)" },
                { turnKeys(), "Girar a la izquierda · a la derecha" },
                { QStringLiteral("R"), "Recortar y enderezar (se aplica al exportar y al enviar)" },
                { QStringLiteral("⌥⌘2"), "Vista grande en la segunda pantalla" },
                { QStringLiteral("⌘E"), "Datos IPTC de la imagen o la selección" },
                { QStringLiteral("⇧⌘U"), "Enviar por FTP o SFTP" },
                { QStringLiteral("⌥⌘← · ⌥⌘→"),
                    "En Datos IPTC: guardar e ir a la anterior · siguiente" },
            } },
        { "Seleccionar",
            {
                { QStringLiteral("Clic · ⌘clic · ⇧clic"), "Una · añadir/quitar · rango" },
                { QStringLiteral("⇧ + flechas"), "Ampliar la selección" },
                { QStringLiteral("⌘A · ⇧⌘A · ⇧⌘I"), "Todo · nada · invertir" },
                { QStringLiteral("⌃1 … ⌃8"), "Añadir a la selección las de ese color" },
                { QStringLiteral("⌃0"), "Añadir las que no tienen color" },
            } },
        { "Buscar",
            {
                { QStringLiteral("⌘F"), "Búsqueda rápida (Esc la borra, ↩ vuelve a las imágenes)" },
                { QStringLiteral("⌥⌘F"), "Búsqueda avanzada" },
                { QStringLiteral("⌥⌘S"), "Mostrar elementos de subcarpetas · solo esta carpeta" },
            } },
        { "Archivos",
            {
                { QStringLiteral("⌥⌘C · ⌥⌘M"), "Copiar a… · Mover a…" },
                { QStringLiteral("⌥⌘N"), "Copiar a una subcarpeta nueva" },
                { QStringLiteral("⇧⌘R"), "Renombrar" },
                { QStringLiteral("⇧⌘E"), "Exportar (JPG, HEIC, PNG, TIFF, WebP)" },
                { QStringLiteral("⇧⌘K"), "Selección del cliente (pegar su lista de números)" },
                { QStringLiteral("⌘R"), "Mostrar en el gestor de archivos" },
                { QStringLiteral("⇧⌘C"), "Copiar nombres de archivo" },
                { QStringLiteral("⌥⌘T"), "Sincronizar la hora de las cámaras" },
                { QStringLiteral("⇧⌘P"),
                    "Preselección automática (agrupa repetidas y elige la mejor)" },
                { QStringLiteral("⌥⌘L"), "Mapa y ubicación GPS (situar con GPX o a mano)" },
                { QStringLiteral("⌥⌘G"), "Mi gusto: aprender cómo eliges y puntuar las imágenes" },
                { QStringLiteral("⌥⌘E"),
                    "Enviar a Lightroom, Capture One u otro editor (el último usado)" },
                { QStringLiteral("B"), "Comparar la ráfaga de la imagen actual" },
                { QStringLiteral("F"), "Ir de cara en cara al 100 %" },
                { QStringLiteral("V"), "Panel de caras: cada cara en grande, con ojos y enfoque" },
                { QStringLiteral("J · P"), "Luces/sombras recortadas · Realce de enfoque" },
                { QStringLiteral("⌘⌫"), "Mover a la Papelera" },
            } },
        { "Ir y ver",
            {
                { QStringLiteral("⌥⌘→ · ⌥⌘←"), "Siguiente / anterior con color" },
                { QStringLiteral("⇧⌥⌘→"), "Siguiente sin marcar" },
                { QStringLiteral("⌘[  ⌘]"), "Carpeta anterior · siguiente" },
                { QStringLiteral("⌘↑"), "Carpeta superior" },
                { QStringLiteral("⌘+ · ⌘−"),
                    "Miniaturas más grandes / pequeñas (en grande: zoom)" },
                // The items "Ajustar a la ventana" and "Tamaño real 100 %" of the view menu;
                // ⌘0 and ⌘1 belong to the ratings ("Sin estrellas", "★").
                { QStringLiteral("⌥⌘0 · ⌥⌘1"), "Ajustar a la ventana · 100 %" },
            } },
        { "Ventana",
            {
                { QStringLiteral("⌘K"), "Panel de funciones" },
                { QStringLiteral("⌘O"), "Abrir carpeta" },
                { QStringLiteral("⌥⌘R"), "Volver a leer la carpeta" },
                { QStringLiteral("⌘I"), "Importar imágenes de una tarjeta" },
                { QStringLiteral("⇧⌘T"), "Cámara conectada (por cable o wifi)" },
                { QStringLiteral("⌃⌘S"), "Columna de carpetas" },
                { QStringLiteral("⌥⌘I"), "Panel de información" },
                { QStringLiteral("⌥⌘P"), "Medidor de velocidad en la vista grande" },
                { QStringLiteral("⌘L · ⇧⌘L"), "Volver a aplicar el filtro · Mostrar todas" },
                { QStringLiteral("⌘,"), "Ajustes" },
            } },
    };
}

QList<ShortcutGroup> shownGroups()
{
    QList<ShortcutGroup> groups;
    const QList<Group> rows = table();
    for (const Group &group : rows) {
        ShortcutGroup shown { QString::fromUtf8(group.title), {} };
        for (const Line &line : group.lines) {
            shown.rows.append({ CullingKeys::keysText(line.keySymbols),
                CullingKeys::keysText(QString::fromUtf8(line.description)) });
        }
        groups.append(shown);
    }
    return groups;
}

} // namespace

const QList<ShortcutGroup> &shortcutGroups()
{
    static const QList<ShortcutGroup> groups = shownGroups();
    return groups;
}
