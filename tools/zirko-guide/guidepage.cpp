/*
 * Writes a channel's schedule into a self-contained HTML page and reads it back out of such a
 * page. scheduleJson() turns each programme into a row of start, stop, title and description;
 * guidePage() places that JSON before the script that draws it, and scheduleFromPage() finds the
 * same element and rebuilds the rows. The row order is thus shared by the writer, the script and
 * the reader, and has to change in all three together. Text passes through html() on its way into
 * markup and through appendJsonString() on its way into the data.
 */
#include "guidepage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace guide {

namespace {

// The script has this id written out in its own text, and scheduleFromPage() searches older pages
// for it, so a new name must be matched in the script and hides the data of pages already made.
const char kDataId[] = "zirko-guide-data";

// toHtmlEscaped() leaves the apostrophe alone; replacing it too makes the result fit for an
// attribute in either kind of quote.
QByteArray html(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")).toUtf8();
}

// Works byte by byte and copies UTF-8 sequences as they are, so s should be valid UTF-8, as
// settled titles and descriptions are.
void appendJsonString(QByteArray &out, const std::string &s)
{
    out += '"';
    static const char kHex[] = "0123456789abcdef";
    auto escape = [&](uint c) {
        out += "\\u";
        out += kHex[(c >> 12) & 15];
        out += kHex[(c >> 8) & 15];
        out += kHex[(c >> 4) & 15];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const uchar c = uchar(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            // With '<' escaped, a title holding "</script>" cannot close the element, and
            // JSON.parse() still gives back the same text.
            escape(c);
        } else if (c == 0xE2 && i + 2 < s.size() && uchar(s[i + 1]) == 0x80 &&
                   (uchar(s[i + 2]) == 0xA8 || uchar(s[i + 2]) == 0xA9)) {
            // E2 80 A8 and E2 80 A9 are the UTF-8 forms of U+2028 and U+2029. Adding 2 here and
            // the loop's own step passes the three bytes.
            escape(uchar(s[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
            i += 2;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// The page's script; its hash goes into the page's Content-Security-Policy.
const char kScript[] = R"js(
(function () {
  var data = JSON.parse(document.getElementById('zirko-guide-data').textContent);
  var P = data.programmes || [];
  var offset = 0, timer = 0;
  function clock() {
    var m = /[#&]now=(-?\d+)/.exec(location.hash);
    offset = m ? Number(m[1]) * 1000 - Date.now() : 0;
  }
  function now() { return (Date.now() + offset) / 1000; }
  function $(id) { return document.getElementById(id); }
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function hm(t) { var d = new Date(t * 1000); return pad(d.getHours()) + ':' + pad(d.getMinutes()); }
  function fill(list, items) {
    while (list.firstChild) list.removeChild(list.firstChild);
    items.forEach(function (p) {
      var li = document.createElement('li'), t = document.createElement('span'), n = document.createElement('span');
      t.className = 'at'; t.textContent = hm(p[0]);
      n.className = 'nm'; n.textContent = p[2];
      li.appendChild(t); li.appendChild(n); list.appendChild(li);
    });
    list.parentNode.hidden = items.length === 0;
  }
  function render() {
    clearTimeout(timer);
    var t = now(), i = 0;
    while (i < P.length && P[i][1] <= t) i++;
    var cur = i < P.length && P[i][0] <= t ? P[i] : null;
    var ahead = P.slice(cur ? i + 1 : i);
    if (!cur && !ahead.length) {
      $('guide').hidden = true; $('none').hidden = false;
      document.body.setAttribute('data-state', 'none');
      return;
    }
    $('guide').hidden = false; $('none').hidden = true;
    document.body.setAttribute('data-state', cur ? 'on' : 'gap');
    $('now-title').textContent = cur ? cur[2] : 'Nothing listed now';
    $('now-time').textContent = cur ? hm(cur[0]) + ' \u2013 ' + hm(cur[1]) : '';
    $('now-desc').textContent = cur ? cur[3] : '';
    $('now-bar').style.width = cur ? Math.min(100, Math.max(0, (t - cur[0]) * 100 / (cur[1] - cur[0]))).toFixed(1) + '%' : '0';
    $('bar').hidden = !cur;
    var midnight = new Date(t * 1000); midnight.setHours(24, 0, 0, 0);
    var end = midnight.getTime() / 1000;
    fill($('next'), ahead.slice(0, 3));
    fill($('later'), ahead.slice(3).filter(function (p) { return p[0] < end; }));
    var boundary = cur ? cur[1] : ahead[0][0];
    timer = setTimeout(render, Math.max(50, Math.min(30000, (boundary - now()) * 1000 + 20)));
  }
  window.addEventListener('hashchange', function () { clock(); render(); });
  clock();
  render();
})();
)js";

// The [hidden] rule needs !important because #guide and others set their own display, which would
// otherwise override the attribute the script toggles. The page itself does not scroll; the
// description and the later list do, and min-height:0 lets the flex boxes shrink enough for that.
const char kStyle[] = R"css(
[hidden]{display:none!important}
html,body{margin:0;height:100%;overflow:hidden}
body{font-family:"DejaVu Sans",sans-serif;background:#fdf4c9;color:#333;font-size:12px;display:flex;flex-direction:column}
header{padding:8px 12px 6px;border-bottom:2px solid #8add00;background:linear-gradient(#fdf4c9,#fcedb5)}
h1{font-size:18px;margin:0;color:#c79a00;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.st{font-size:11px;color:#5a4600;margin-top:1px}
.f{margin-top:3px;font-size:11px;line-height:15px}
.k{color:#5a9400;font-weight:bold}
.w{font-size:11px;color:#5a4600;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
#guide{flex:1;display:flex;flex-direction:column;min-height:0;padding:6px 12px 8px}
h2{font-size:10px;letter-spacing:1px;color:#fe6608;margin:6px 0 2px}
#now-title{font-size:15px;font-weight:bold;color:#465a00;overflow-wrap:anywhere}
#now-time{font-size:11px;color:#5a4600;margin:1px 0 3px}
#bar{height:6px;background:#fcedb5;border:1px solid #f2bc00;border-radius:3px;overflow:hidden}
#now-bar{height:100%;width:0;background:#8cdf00}
#now-desc{margin-top:4px;max-height:64px;overflow-y:auto;white-space:pre-line;overflow-wrap:anywhere;line-height:15px}
ul{list-style:none;margin:0;padding:0}
li{display:flex;line-height:16px}
.at{flex:none;width:44px;color:#286e00;font-weight:bold}
.nm{flex:1;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
#latersec{flex:1;display:flex;flex-direction:column;min-height:0}
#latersec ul{flex:1;overflow-y:auto}
#none{margin:40px 18px;text-align:center;font-size:13px;color:#5a4600}
)css";

} // namespace

// Keeps the order of schedule. The script walks the rows from the front and takes the first that
// has not ended, so they must be sorted by start without overlaps. A programme from 100 to 200
// named A, built at 5, gives {"v":1,"built":5,"programmes":[[100,200,"A",""]]}.
QByteArray scheduleJson(const Schedule &schedule, qint64 builtAt)
{
    QByteArray out = "{\"v\":1,\"built\":" + QByteArray::number(builtAt) + ",\"programmes\":[";
    bool first = true;
    for (const Programme &p : schedule) {
        if (!first)
            out += ',';
        first = false;
        out += '[' + QByteArray::number(p.start) + ',' + QByteArray::number(p.stop) + ',';
        appendJsonString(out, p.title);
        out += ',';
        appendJsonString(out, p.desc);
        out += ']';
    }
    out += "]}";
    return out;
}

// Builds the page in one pass: policy and style, the header from the fields, the empty boxes, then
// the data and the script that fills them.
QByteArray guidePage(const PageFields &f, const Schedule &schedule, qint64 builtAt)
{
    // The browser hashes exactly what stands between the script tags, so kScript must be inserted
    // below with nothing added, not even a line break. Otherwise the policy blocks it and the page
    // stays blank.
    const QByteArray scriptHash =
        QCryptographicHash::hash(QByteArray(kScript), QCryptographicHash::Sha256).toBase64();
    const QString heading = f.channel.isEmpty() ? f.station : f.channel;
    QByteArray page;
    // A guess to save reallocations, not a limit: ten programmes reserve 4096 + 1600 = 5696 bytes.
    page.reserve(4096 + qsizetype(schedule.size()) * 160);
    page += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
            "'unsafe-inline'; script-src 'sha256-" +
            scriptHash + "'\"><title>ZEZ.ivaz: " + html(heading) + "</title>\n<style>" + kStyle +
            "</style>\n</head><body>\n<header><h1>" + html(heading) + "</h1>";
    // Without a channel name the station is already the heading and is not shown twice.
    if (!f.station.isEmpty() && f.station != heading)
        page += "<div class=\"st\">" + html(f.station) + "</div>";
    QByteArray fields;
    // The label goes in unescaped and so must be a plain literal; the value is escaped. The dot is
    // put before a field only when another one stands there, so empty fields leave no stray
    // separators.
    auto field = [&](const char *label, const QString &value) {
        if (value.isEmpty())
            return;
        if (!fields.isEmpty())
            fields += " &middot; ";
        fields += QByteArray("<span class=\"k\">") + label + ":</span> " + html(value);
    };
    field("Genre", f.genre);
    field("Location", f.location);
    field("Format", f.format);
    field("Speed", f.speed);
    if (!fields.isEmpty())
        page += "<div class=\"f\">" + fields + "</div>";
    if (!f.website.isEmpty())
        page += "<div class=\"w\">" + html(f.website) + "</div>";
    // The script and the style look these ids up, so renaming one means changing it there as well.
    // The "none" box starts hidden until the script finds nothing left to show.
    page += "</header>\n"
            "<main id=\"guide\"><h2>NOW</h2><div id=\"now-title\"></div><div id=\"now-time\"></div>"
            "<div id=\"bar\"><div id=\"now-bar\"></div></div><div id=\"now-desc\"></div>"
            "<section><h2>NEXT</h2><ul id=\"next\"></ul></section>"
            "<section id=\"latersec\"><h2>LATER TODAY</h2><ul id=\"later\"></ul></section></main>\n"
            "<div id=\"none\" hidden>No guide data is left for this channel.</div>\n"
            "<script type=\"application/json\" id=\"";
    // The data element has to come before the script, which runs as soon as it is parsed and looks
    // for the element at once.
    page += kDataId;
    page += "\">" + scheduleJson(schedule, builtAt) + "</script>\n<script>" + kScript +
            "</script>\n</body></html>\n";
    return page;
}

// Searches the bytes instead of parsing HTML, relying on the way guidePage() writes the element.
// Anything unreadable gives an empty schedule.
Schedule scheduleFromPage(const QByteArray &page)
{
    Schedule out;
    // A field's text cannot imitate this pattern, since html() turns its double quotes into
    // &quot;. The script names the id in single quotes and does not match either.
    const qsizetype id = page.indexOf(QByteArray("id=\"") + kDataId + '"');
    if (id < 0)
        return out;
    const qsizetype open = page.indexOf('>', id);
    // '<' is escaped inside the JSON, so the first "</script>" after the opening tag is the end of
    // the data.
    const qsizetype close = page.indexOf("</script>", open);
    if (open < 0 || close < 0)
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(page.mid(open + 1, close - open - 1));
    // Broken JSON gives a null document, whose object and array are empty, so the loop does not
    // run.
    for (const QJsonValue &v : doc.object().value(QLatin1String("programmes")).toArray()) {
        const QJsonArray a = v.toArray();
        // A row needs four items with numbers as its times; a bad one is passed over and the rest
        // are kept.
        if (a.size() < 4 || !a.at(0).isDouble() || !a.at(1).isDouble())
            continue;
        Programme p;
        // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2^53, far beyond
        // epoch seconds.
        p.start = qint64(a.at(0).toDouble());
        p.stop = qint64(a.at(1).toDouble());
        p.title = a.at(2).toString().toStdString();
        p.desc = a.at(3).toString().toStdString();
        // The script divides by stop minus start for its progress bar, so a row with no length
        // must not come back into a page.
        if (p.stop > p.start)
            out.push_back(std::move(p));
    }
    return out;
}

} // namespace guide
