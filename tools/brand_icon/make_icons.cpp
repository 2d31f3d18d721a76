// One-off: renders assets/icons/icon.svg to icon.png (256) and a multi-size .ico.
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QFile>
#include <QtEndian>
// Takes three paths in order: the SVG to read, the PNG to write and the ICO to write.
int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QSvgRenderer r(QString::fromLocal8Bit(argv[1]));
  // A new QImage holds undefined pixels, so it is cleared before drawing. Each size is drawn from
  // the vector source, not scaled from a larger bitmap.
  auto render = [&](int s) { QImage img(s, s, QImage::Format_ARGB32); img.fill(Qt::transparent);
    QPainter p(&img); p.setRenderHint(QPainter::Antialiasing); r.render(&p); return img; };
  render(256).save(argv[2]);
  const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
  QList<QByteArray> pngs;
  for (int s : sizes) { QByteArray b; QBuffer buf(&b); buf.open(QIODevice::WriteOnly); render(s).save(&buf, "PNG"); pngs << b; }
  QByteArray ico; auto u16=[&](quint16 v){char c[2]; qToLittleEndian(v,c); ico.append(c,2);}; auto u32=[&](quint32 v){char c[4]; qToLittleEndian(v,c); ico.append(c,4);};
  u16(0); u16(1); u16(pngs.size());
  // Image data starts after the 6-byte header and one 16-byte entry per image: 6 + 16 * 8 = 134.
  quint32 off = 6 + 16 * pngs.size(); int i = 0;
  // A size byte cannot hold 256, so the format writes it as 0.
  for (int s : sizes) { ico.append(char(s == 256 ? 0 : s)); ico.append(char(s == 256 ? 0 : s)); ico.append('\0'); ico.append('\0'); u16(1); u16(32); u32(pngs[i].size()); u32(off); off += pngs[i].size(); ++i; }
  for (auto &b : pngs) ico.append(b);
  QFile f(argv[3]); f.open(QIODevice::WriteOnly); f.write(ico);
}
