// --format html: one page that stands alone (no network, no other file) for
// a CI job's artifacts: the map of the set, zoomable and pannable, and a
// table of every reference not found and every frame nothing reaches, each
// row linked to its place in the map.
#include <string>

#include "verifier/app/as_unicode.h"
#include "verifier/app/map_dot.h"
#include "verifier/app/map_render.h"
#include "verifier/app/result_format.h"
#include "verifier/app/unreachable_frames.h"

namespace app {

namespace {

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const char ch : AsUnicode(bytes)) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
  return out;
}

const char* kStyle = R"(
body{font-family:system-ui,sans-serif;margin:0;color:#222}
header{padding:12px 20px;background:#f3f3f3;border-bottom:1px solid #ccc}
h1{font-size:18px;margin:0 0 4px}
.counts span{margin-right:18px}
.legend{font-size:12px;margin-top:4px}.legend b{font-weight:normal;margin-right:14px}
#map{position:relative;height:60vh;border-bottom:1px solid #ccc;overflow:hidden;background:#fff;cursor:grab}
#map svg{width:100%;height:100%}
#map .tools{position:absolute;right:10px;top:10px;z-index:2}
#map .tools button{font-size:14px;margin-left:4px}
#map .node.hit polygon,#map .node.hit path,#map .node.hit ellipse{stroke:#e00;stroke-width:4}
main{padding:12px 20px}
.filters label{margin-right:16px}
table{border-collapse:collapse;width:100%;margin-top:10px;font-size:13px}
th,td{text-align:left;padding:4px 8px;border-bottom:1px solid #e4e4e4;vertical-align:top}
th{background:#fafafa}
tr.not-found td.kind{color:#c00}
tr.unreachable td.kind{color:#c60}
tr.warning td.kind{color:#776}
tr[hidden]{display:none}
code{font-size:12px}
.none{color:#666;font-style:italic}
)";

// Pans and zooms the map through its viewBox; filters the table; shows a
// row's node. A query string ("?kind=unreachable&document=a.ide") sets the
// filters on load, so that a link can open the page filtered.
const char* kScript = R"(
(function(){
  var svg=document.querySelector('#map svg');
  var box=null,start=null;
  function setBox(b){box=b;svg.setAttribute('viewBox',b.join(' '));}
  if(svg){
    var v=svg.viewBox.baseVal;var home=[v.x,v.y,v.width,v.height];setBox(home.slice());
    svg.removeAttribute('width');svg.removeAttribute('height');
    function zoom(f,cx,cy){var w=box[2]*f,h=box[3]*f;
      if(cx===undefined){cx=box[0]+box[2]/2;cy=box[1]+box[3]/2;}
      setBox([cx-(cx-box[0])*f,cy-(cy-box[1])*f,w,h]);}
    function point(e){var r=svg.getBoundingClientRect();
      return [box[0]+(e.clientX-r.left)/r.width*box[2],box[1]+(e.clientY-r.top)/r.height*box[3]];}
    svg.addEventListener('wheel',function(e){e.preventDefault();var p=point(e);
      zoom(e.deltaY<0?0.8:1.25,p[0],p[1]);},{passive:false});
    svg.addEventListener('mousedown',function(e){start=[e.clientX,e.clientY,box[0],box[1]];});
    window.addEventListener('mouseup',function(){start=null;});
    window.addEventListener('mousemove',function(e){if(!start)return;var r=svg.getBoundingClientRect();
      setBox([start[2]-(e.clientX-start[0])/r.width*box[2],start[3]-(e.clientY-start[1])/r.height*box[3],box[2],box[3]]);});
    document.getElementById('zoom-in').onclick=function(){zoom(0.8);};
    document.getElementById('zoom-out').onclick=function(){zoom(1.25);};
    document.getElementById('zoom-home').onclick=function(){setBox(home.slice());};
    window.showNode=function(id){var g=document.getElementById(id);if(!g)return false;
      document.querySelectorAll('#map .hit').forEach(function(n){n.classList.remove('hit');});
      g.classList.add('hit');var b=g.getBBox();var w=Math.max(b.width*6,home[2]/8),h=w*home[3]/home[2];
      setBox([b.x+b.width/2-w/2,b.y+b.height/2-h/2,w,h]);
      document.getElementById('map').scrollIntoView();return true;};
  }
  var kind=document.getElementById('filter-kind'),doc=document.getElementById('filter-document');
  function apply(){var shown=0;
    document.querySelectorAll('#findings tbody tr').forEach(function(r){
      var ok=(kind.value===''||r.dataset.kind===kind.value)&&(doc.value===''||r.dataset.document===doc.value);
      r.hidden=!ok;if(ok)shown++;});
    document.getElementById('shown').textContent=shown;}
  kind.onchange=apply;doc.onchange=apply;
  var q=new URLSearchParams(location.search);
  if(q.has('kind'))kind.value=q.get('kind');
  if(q.has('document'))doc.value=q.get('document');
  apply();
  document.querySelectorAll('#findings a.place').forEach(function(a){
    a.onclick=function(e){if(window.showNode&&showNode(a.dataset.node))e.preventDefault();};});
})();
)";

class HtmlFormat : public ResultFormat {
 public:
  explicit HtmlFormat(const SetGraph* graph) : graph_(graph) {}

  bool Found(const Finding&, std::FILE*) override { return true; }

  bool Finish(const Results& results, std::FILE* out) override {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>xrefscan: references of the set</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n";
    Rows rows = TableRows(results);
    page += "<header><h1>References of the set</h1><div class=\"counts\">";
    page += "<span id=\"count-documents\">" + std::to_string(results.documents.size()) +
            " documents verified</span>";
    page += "<span id=\"count-not-found\">" + std::to_string(rows.notFound) + " not found</span>";
    page += "<span id=\"count-unreachable\">" + std::to_string(rows.unreachable) +
            " frames unreachable</span>";
    page += "<span>" + Escaped(results.startDirectory) + "</span></div>";
    page += "<div class=\"legend\"><b style=\"color:#000\">&#8594; link</b> "
            "<b style=\"color:#00f\">&#8594; cross-document</b> "
            "<b style=\"color:#006400\">&#8594; hotspot</b> "
            "<b style=\"color:#800080\">&#8594; DISPLAY TEXT</b> "
            "<b style=\"color:#f00\">&#8594; broken</b> "
            "<b style=\"color:#ff8c00\">&#9633; unreachable frame</b></div></header>\n";
    page += MapSection();
    page += "<main>\n<div class=\"filters\"><label>Kind <select id=\"filter-kind\">"
            "<option value=\"\">all</option><option value=\"not-found\">not found</option>"
            "<option value=\"unreachable\">unreachable</option>"
            "<option value=\"warning\">markup warning</option></select></label>"
            "<label>Document <select id=\"filter-document\"><option value=\"\">all</option>";
    for (const std::string& name : rows.documents)
      page += "<option value=\"" + Escaped(name) + "\">" + Escaped(name) + "</option>";
    page += "</select></label><span><span id=\"shown\">" + std::to_string(rows.count) +
            "</span> shown</span></div>\n";
    page += "<table id=\"findings\"><thead><tr><th>Kind</th><th>Place</th><th>Frame</th>"
            "<th>Message</th></tr></thead>\n<tbody>\n" + rows.html + "</tbody></table>\n";
    if (rows.count == 0) page += "<p class=\"none\">Every reference was found.</p>\n";
    page += "</main>\n<script>";
    page += kScript;
    page += "</script>\n</body>\n</html>\n";
    return PutText(page, out);
  }

 private:
  struct Rows {
    std::string html;
    std::vector<std::string> documents;  // as the rows name them, in first-seen order
    int count = 0, notFound = 0, unreachable = 0;
  };

  int DocumentOf(const std::string& file) const {
    if (graph_ == nullptr) return -1;
    for (std::size_t d = 0; d < graph_->documents.size(); ++d)
      if (graph_->documents[d].file == file) return static_cast<int>(d);
    return -1;
  }

  // The node a finding is shown at: its frame, or its document when that is
  // drawn as one node.
  std::string NodeOf(const Finding& f) const {
    const int d = DocumentOf(f.file);
    if (d < 0) return "";
    const GraphDocument& doc = graph_->documents[static_cast<std::size_t>(d)];
    if (static_cast<int>(doc.frames.size()) > view_.collapse) return DocumentNodeId(d);
    if (f.frameNumber >= 1 && f.frameNumber <= static_cast<int>(doc.frames.size()))
      return FrameNodeId(d, f.frameNumber - 1);
    return "header-" + std::to_string(d);
  }

  Rows TableRows(const Results& results) const {
    Rows rows;
    for (const Finding& f : results.findings) {
      if (!Carried(f)) continue;
      const bool unreachable = f.severity == Severity::Warning && f.code == UnreachableCode;
      const char* kind = f.severity == Severity::Error ? "not-found"
                         : unreachable                 ? "unreachable"
                                                       : "warning";
      if (f.severity == Severity::Error) ++rows.notFound;
      if (unreachable) ++rows.unreachable;
      ++rows.count;
      bool known = false;
      for (const std::string& name : rows.documents) known = known || name == f.relative;
      if (!known) rows.documents.push_back(f.relative);
      const std::string place = f.relative + ":" + std::to_string(f.where.line) + ":" +
                                std::to_string(f.where.column);
      const std::string node = NodeOf(f);
      rows.html += std::string("<tr class=\"") + kind + "\" data-kind=\"" + kind +
                   "\" data-document=\"" + Escaped(f.relative) + "\"><td class=\"kind\">" +
                   (f.severity == Severity::Error ? "NOT FOUND" : unreachable ? "unreachable" : f.code) +
                   "</td><td>";
      if (node.empty())
        rows.html += "<code>" + Escaped(place) + "</code>";
      else
        rows.html += "<a class=\"place\" href=\"#" + node + "\" data-node=\"" + node + "\"><code>" +
                     Escaped(place) + "</code></a>";
      rows.html += "</td><td>" + (f.inDocumentHeader ? std::string("header") : Escaped(FrameName(f.frame, f.frameNumber))) +
                   "</td><td>" + Escaped(FindingMessage(f)) + "</td></tr>\n";
    }
    return rows;
  }

  std::string MapSection() const {
    std::string section = "<section id=\"map\">";
    if (graph_ == nullptr || graph_->documents.empty())
      return section + "<p class=\"none\">No document was verified: there is no map.</p></section>\n";
    int nodes = 0;
    const std::string dot = MapDot(*graph_, view_, &nodes);
    std::string svg, error;
    if (!RenderMap(dot, "svg", nodes, &svg, &error))
      return section + "<p class=\"none\">" + Escaped(error) + "</p></section>\n";
    // The page holds the drawing itself, not an XML document.
    const std::size_t open = svg.find("<svg");
    if (open != std::string::npos) svg.erase(0, open);
    section += "<div class=\"tools\"><button id=\"zoom-in\" title=\"Zoom in\">+</button>"
               "<button id=\"zoom-out\" title=\"Zoom out\">&#8722;</button>"
               "<button id=\"zoom-home\" title=\"Whole map\">&#8962;</button></div>";
    return section + svg + "</section>\n";
  }

  const SetGraph* graph_;
  MapView view_;
};

}  // namespace

std::unique_ptr<ResultFormat> MakeHtmlFormat(const SetGraph* graph) {
  return std::make_unique<HtmlFormat>(graph);
}

}  // namespace app
