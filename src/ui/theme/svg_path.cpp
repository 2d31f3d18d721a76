/*
 * Turns SVG path text into a QPainterPath in one forward pass. Reader is a cursor over the text
 * that hands out command letters, numbers and points; svgPathData asks it for one segment at a
 * time and appends that to the path. The current point, the subpath's start and the last control
 * point carry over from segment to segment, since relative and smooth commands build on them. A
 * failed read ends the loop, and the segments appended before it are still returned.
 */
#include "svg_path.h"

#include <charconv>

namespace corvane {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    void skipSeparators()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == ',' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }
    bool atEnd()
    {
        skipSeparators();
        return m_at == m_end;
    }
    bool atCommand()
    {
        skipSeparators();
        return m_at < m_end && ((*m_at >= 'A' && *m_at <= 'Z') || (*m_at >= 'a' && *m_at <= 'z'));
    }
    // Has no end check of its own: call it after atCommand() has returned true.
    char command() { return *m_at++; }

    bool number(double &out)
    {
        skipSeparators();
        // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over
        // here.
        if (m_at < m_end && *m_at == '+')
            ++m_at;
        const auto [next, error] = std::from_chars(m_at, m_end, out);
        if (error != std::errc())
            return false;
        m_at = next;
        return true;
    }
    bool point(QPointF &out)
    {
        double x = 0, y = 0;
        if (!number(x) || !number(y))
            return false;
        out = QPointF(x, y);
        return true;
    }

private:
    const char *m_at;
    const char *m_end;
};

bool isRelative(char command) { return command >= 'a' && command <= 'z'; }
char upper(char command) { return isRelative(command) ? char(command - 'a' + 'A') : command; }

} // namespace

QPainterPath svgPathData(std::string_view data, bool *complete)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    Reader in(data);
    QPointF current, subpathStart;
    QPointF lastControl; // the last curve's second control point, for T and S
    char command = 0;
    char previous = 0; // the command of the segment before, upper case
    bool ok = true;
    while (ok && !in.atEnd()) {
        // With no letter next, the old command stays and takes the numbers as a repeat. Z reads no
        // numbers, so repeating it would never move the reader on.
        if (in.atCommand())
            command = in.command();
        else if (command == 0 || upper(command) == 'Z')
            ok = false; // numbers without a command to repeat
        if (!ok)
            break;
        const char kind = upper(command);
        // Absolute commands get (0, 0) as origin, so origin + a serves both forms.
        const QPointF origin = isRelative(command) ? current : QPointF();
        QPointF a, b, c;
        double v = 0;
        switch (kind) {
        case 'M':
            if ((ok = in.point(a))) {
                current = subpathStart = origin + a;
                path.moveTo(current);
                command = isRelative(command) ? 'l' : 'L'; // more pairs are lines
            }
            break;
        case 'L':
            if ((ok = in.point(a)))
                path.lineTo(current = origin + a);
            break;
        case 'H':
            if ((ok = in.number(v)))
                path.lineTo(current = QPointF(origin.x() + v, current.y()));
            break;
        case 'V':
            if ((ok = in.number(v)))
                path.lineTo(current = QPointF(current.x(), origin.y() + v));
            break;
        case 'Q':
            // Both points must be read before anything is appended, so a cut-off segment leaves no
            // trace in the path.
            if ((ok = in.point(a) && in.point(b))) {
                lastControl = origin + a;
                path.quadTo(lastControl, current = origin + b);
            }
            break;
        case 'T':
            if ((ok = in.point(a))) {
                // Mirrors the last control point through the current one: control (5, 5) and
                // current (10, 0) give (15, -5). After anything but Q or T, lastControl may belong
                // to a cubic or an older curve, so the current point is used.
                lastControl = previous == 'Q' || previous == 'T' ? 2 * current - lastControl : current;
                path.quadTo(lastControl, current = origin + a);
            }
            break;
        case 'C':
            if ((ok = in.point(a) && in.point(b) && in.point(c))) {
                lastControl = origin + b;
                path.cubicTo(origin + a, lastControl, current = origin + c);
            }
            break;
        case 'S':
            if ((ok = in.point(b) && in.point(c))) {
                a = previous == 'C' || previous == 'S' ? 2 * current - lastControl : current;
                lastControl = origin + b;
                path.cubicTo(a, lastControl, current = origin + c);
            }
            break;
        case 'Z':
            path.closeSubpath();
            // A relative command after Z counts from the subpath's start.
            current = subpathStart;
            break;
        default:
            ok = false; // a command this reader does not know (arcs)
        }
        previous = kind;
    }
    // Empty or blank data never enters the loop and counts as complete.
    if (complete)
        *complete = ok;
    return path;
}

} // namespace corvane
