/*
 * Answers the console's HTTP requests. Handle checks the host name and path, Route checks the
 * sign-in and picks a handler, and Handle then adds the common headers to whatever came back. Most
 * handlers read snapshots from state_ and render them as JSON, metrics text or a live stream. A
 * set-point instead goes to the backend's queue, and its handler waits a limited time for the
 * outcome. The order of the tests in Route matters, because the board handlers rely on its checks
 * and do not repeat them.
 */
#include "router.hpp"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "assets.hpp"
#include "board_json.hpp"
#include "downsample.hpp"
#include "history_values.hpp"
#include "metrics.hpp"

namespace console {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
// Inline scripts and styles are blocked under this policy, so a page must load them as files from
// this server. connect-src 'self' lets its script reach the API and the event stream.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src "
    "'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
// A burst of changes (a round's diagnostic lines, then its snapshot) goes
// out as one event.
constexpr std::chrono::milliseconds kStreamSettle{50};

// This function shares its name with jsoncpp's namespace. A name before :: is never looked up as a
// function, so Json::Value still means the library's type.
HttpResponse Json(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.contentType = kJson;
  response.body = std::move(body);
  return response;
}

HttpResponse Error(int status, const std::string& message) {
  return Json(status, ErrorJson(message));
}

HttpResponse Html(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.contentType = kHtml;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  return response;
}

// Status 303 makes the browser follow with a GET, so the form post of a login or logout is not
// sent again to the new address.
HttpResponse Redirect(const std::string& to) {
  HttpResponse response;
  response.status = 303;
  response.headers.emplace_back("Location", to);
  return response;
}

// Keeps empty parts and returns at least one: "" gives one empty part and "a,,b" gives three.
// Route reads parts[0] on the strength of this.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

bool ParseDataId(const std::string& text, std::uint32_t& id) {
  // Ten digits hold every 32-bit id and always fit stoull, so the conversion cannot throw.
  // 4294967296 passes this test and fails the range test after it.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return false;
  id = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseSeconds(const std::string& text, std::int64_t& value) {
  // One leading minus is allowed and not counted as a digit. With at most 15 digits stoll cannot
  // overflow, nor can the sums and differences that History forms from two such times.
  const std::size_t digits = text.size() - (text.rfind('-', 0) == 0 ? 1 : 0);
  if (digits == 0 || digits > 15 ||
      text.find_first_not_of("0123456789", text.size() - digits) != std::string::npos) {
    return false;
  }
  value = std::stoll(text);
  return true;
}

std::string UrlDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits before decoding, so an encoded ampersand stays within its value: token=a%26b gives a&b.
// The first field of that name wins, and a missing field gives the same empty text as an empty
// one.
std::string FormField(const std::string& body, const std::string& name) {
  for (const std::string& pair : Split(body, '&')) {
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && UrlDecode(pair.substr(0, eq)) == name) {
      return UrlDecode(pair.substr(eq + 1));
    }
  }
  return {};
}

bool IsJsonContent(const HttpRequest& request) {
  const std::string type = request.Header("content-type");
  // The prefix is 16 characters long, and the character after it must end the type:
  // "application/json; charset=utf-8" passes, "application/jsonp" does not.
  return type.compare(0, 16, "application/json") == 0 &&
         (type.size() == 16 || type[16] == ';' || type[16] == ' ');
}

// Strict mode refuses comments, repeated keys and text after the value, so a request has one
// reading only. The parser's messages are dropped; the caller answers with its own.
bool ParseStrict(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

// Waits for the line thread's outcome of one set-point.
struct PendingSetpoint {
  // Guards finished and outcome, which the line thread writes and the HTTP thread reads.
  std::mutex mutex;
  std::condition_variable done;
  // Tells a real outcome from a spurious wake-up, and lets the waiter see an outcome that came
  // before it began to wait.
  bool finished = false;
  SetpointOutcome outcome;
};

}  // namespace

// Each character is looked at once, so the ampersands this adds are not escaped again.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The field name "token" must match the one Login looks for. The page refers to no asset, since
// assets are served only after sign-in.
std::string LoginPage(const std::string& message) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>ventaro console: sign in</title></head><body><h1>ventaro console</h1>"
         "<form method=\"post\" action=\"/login\"><p><label>Token <input type=\"password\" "
         "name=\"token\" id=\"token\" autocomplete=\"current-password\" autofocus></label> "
         "<button type=\"submit\" id=\"sign-in\">Sign in</button></p></form>" +
         (message.empty() ? std::string()
                          : "<p id=\"login-error\">" + HtmlEscape(message) + "</p>") +
         "</body></html>\n";
}

HttpResponse Router::Handle(const HttpRequest& request) {
  HttpResponse response;
  if (!access_.HostAccepted(request)) {
    response = Error(403, "this console answers only to a loopback host name");
  } else if (request.path.empty() || request.path[0] != '/') {
    response = Error(400, "bad request path");
  } else {
    response = Route(request, Split(request.path.substr(1), '/'));
  }
  // Added after the branches, so errors and redirects carry these headers too.
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  // "no-referrer" would make a browser send "Origin: null" with a form
  // post, and the login form could not prove where it comes from.
  response.headers.emplace_back("Referrer-Policy", "same-origin");
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

HttpResponse Router::Route(const HttpRequest& request, const std::vector<std::string>& parts) {
  // HEAD takes the same path as GET, and its handler builds the full answer.
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  // Must come before the sign-in test, which sends a signed-out GET to /login; placed after it,
  // the login page would redirect to itself.
  if (parts.size() == 1 && parts[0] == "login") {
    if (post) return Login(request);
    if (get) return access_.TokenRequired() ? Html(200, LoginPage("")) : Redirect("/");
    return Error(405, "use GET or POST");
  }

  const bool api = parts[0] == "api" || parts[0] == "metrics";
  if (!access_.Authenticated(request)) {
    // A program gets a 401 that names the Bearer scheme, while a browser asking for a page is led
    // to the login form. A signed-out POST to a page address gets a plain 401, as there is no page
    // to show.
    if (api) {
      HttpResponse response = Error(401, "a bearer token is needed");
      response.headers.emplace_back("WWW-Authenticate", "Bearer");
      return response;
    }
    return get ? Redirect("/login") : Error(401, "sign in first");
  }
  if (parts.size() == 1 && parts[0] == "logout") {
    return post ? Logout(request) : Error(405, "use POST");
  }

  // The one POST let through to the handlers below, which therefore need no method test of their
  // own; only the setpoints branch serves both methods.
  const bool setpointWrite = post && parts.size() == 4 && parts[0] == "api" &&
                             parts[1] == "boards" && parts[3] == "setpoints";
  if (!get && !setpointWrite) return Error(405, "this console takes only GET here");

  if (parts.size() == 1 && parts[0].empty()) return Page();
  if (parts.size() == 2 && parts[0] == "boards") {
    std::uint32_t id = 0;
    if (!ParseDataId(parts[1], id)) return Error(400, "bad data id");
    // Page takes no id, so every board gets the same page. The lookup makes an unknown board a 404
    // here.
    return state_.Board(id) ? Page() : Error(404, "no board with data id " + parts[1]);
  }
  if (parts.size() == 2 && parts[0] == "assets") return AssetFile(parts[1]);
  if (parts.size() == 1 && parts[0] == "metrics") return Metrics();
  if (parts[0] != "api") return Error(404, "no such page");
  if (parts.size() == 2 && parts[1] == "boards") return Boards();
  if (parts.size() == 2 && parts[1] == "events") return Events(request);
  // From here on parts[2] exists, and parts[3] does too once the three-part form has been
  // answered.
  if (parts.size() < 3 || parts.size() > 4 || parts[1] != "boards") {
    return Error(404, "no such endpoint");
  }

  std::uint32_t id = 0;
  if (!ParseDataId(parts[2], id)) return Error(400, "bad data id");
  // Board, View, Alarms, History and SetpointList dereference their own lookup without a test and
  // depend on this one.
  if (!state_.Board(id)) return Error(404, "no board with data id " + parts[2]);
  if (parts.size() == 3) return Board(id);
  const std::string& what = parts[3];
  if (what == "view") return View(id);
  if (what == "alarms") return Alarms(id);
  if (what == "history") return History(request, id);
  if (what == "setpoints") return post ? SetpointWrite(request, id) : SetpointList(id);
  return Error(404, "no such endpoint");
}

HttpResponse Router::Login(const HttpRequest& request) {
  if (!access_.TokenRequired()) return Redirect("/");
  if (!access_.SameOrigin(request)) return Error(403, "cross-site request refused");
  // Checked before FormField splits and decodes the body, so an overlong one costs no such work.
  if (request.body.size() > limits_.mostBodyBytes) return Error(413, "request too long");
  if (!access_.TokenMatches(FormField(request.body, "token"))) {
    return Html(401, LoginPage("That token is not the console's."));
  }
  HttpResponse response = Redirect("/");
  // The session travels in a cookie on the redirect, so the request for "/" that follows is
  // already signed in.
  response.headers.emplace_back("Set-Cookie", Access::SessionCookie(access_.OpenSession()));
  return response;
}

HttpResponse Router::Logout(const HttpRequest& request) {
  if (!access_.SameOrigin(request)) return Error(403, "cross-site request refused");
  // Ends the session on the server as well; the expired cookie alone would only make this browser
  // forget it.
  access_.CloseSession(request);
  HttpResponse response = Redirect(access_.TokenRequired() ? "/login" : "/");
  response.headers.emplace_back("Set-Cookie", Access::ExpiredCookie());
  return response;
}

HttpResponse Router::Page() {
  const Asset* page = FindAsset("index.html");
  // The pointer is used untested, so the asset table must hold index.html. The explicit size lets
  // the data go without a terminating zero.
  return Html(200, std::string(reinterpret_cast<const char*>(page->data), page->size));
}

HttpResponse Router::AssetFile(const std::string& name) {
  const Asset* asset = FindAsset(name);
  // Through this path index.html would go out without the Content-Security-Policy header that Html
  // adds.
  if (asset == nullptr || name == "index.html") return Error(404, "no such asset");
  HttpResponse response;
  response.contentType = asset->contentType;
  response.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
  return response;
}

HttpResponse Router::Boards() {
  Json::Value rows(Json::arrayValue);
  for (const BoardSnapshot& board : state_.Boards()) rows.append(BoardSummaryJson(board));
  Json::Value body(Json::objectValue);
  body["boards"] = rows;
  body["writesAllowed"] = access_.WritesAllowed();
  body["history"] = backend_.HasHistory();
  return Json(200, CompactJson(body));
}

// Shared by Board and Events, so a live event carries the same document as a GET of the board.
// Events puts it on a single data line, so the text must hold no line break.
std::string Router::BoardDetail(const BoardSnapshot& board) const {
  Json::Value body = BoardSummaryJson(board);
  body["stats"] = StatsJson(board.stats);
  body["view"] = ViewJson(board.viewText);
  Json::Value alarms(Json::arrayValue);
  for (const AlarmEntry& alarm : board.alarms) alarms.append(AlarmJson(alarm));
  body["alarms"] = alarms;
  Json::Value setpoints(Json::arrayValue);
  for (const SetpointOffer& offer : backend_.Setpoints(board.dataId)) {
    setpoints.append(SetpointJson(offer));
  }
  body["setpoints"] = setpoints;
  body["diag"] = DiagJson(state_.DiagLines(board.dataId, 100));
  body["writesAllowed"] = access_.WritesAllowed();
  body["history"] = backend_.HasHistory();
  return CompactJson(body);
}

HttpResponse Router::Board(std::uint32_t dataId) {
  const std::optional<BoardSnapshot> board = state_.Board(dataId);
  return Json(200, BoardDetail(*board));
}

HttpResponse Router::View(std::uint32_t dataId) {
  // The plug-in's text as it came, so a tool that reads command 801 reads
  // the same bytes here.
  return Json(200, state_.Board(dataId)->viewText);
}

HttpResponse Router::Alarms(std::uint32_t dataId) {
  Json::Value body(Json::objectValue);
  body["dataId"] = dataId;
  Json::Value alarms(Json::arrayValue);
  // The copy is held in a local so that its alarms outlive the loop that walks them.
  const std::optional<BoardSnapshot> board = state_.Board(dataId);
  for (const AlarmEntry& alarm : board->alarms) alarms.append(AlarmJson(alarm));
  body["alarms"] = alarms;
  return Json(200, CompactJson(body));
}

HttpResponse Router::History(const HttpRequest& request, std::uint32_t dataId) {
  if (!backend_.HasHistory()) {
    return Error(404, "this host keeps no history; start it with --history FILE");
  }
  HistoryQuery query;
  query.dataId = dataId;
  std::string text;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  query.to = now;
  if (request.Param("to", text) && !ParseSeconds(text, query.to)) {
    return Error(400, "to: seconds since the epoch expected");
  }
  // Set only after "to" is known, so the default is the hour before the requested end: to=10000
  // alone gives from=6400.
  query.from = query.to - 3600;
  if (request.Param("from", text) && !ParseSeconds(text, query.from)) {
    return Error(400, "from: seconds since the epoch expected");
  }
  // Comes before the span arithmetic, so the span below is at least one second.
  if (query.to < query.from) return Error(400, "to lies before from");
  if (query.to - query.from > limits_.mostTrendSpanSeconds) {
    return Error(400, "the span is longer than " +
                          std::to_string(limits_.mostTrendSpanSeconds / 86400) + " days");
  }
  // Both ends are inclusive, so the default hour counts 3601 seconds. Rounding up keeps the
  // buckets within the target: with trendBuckets at 300 the step is (3601 + 299) / 300 = 13, while
  // 12 would cover only 3600 seconds.
  const std::int64_t span = query.to - query.from + 1;
  query.step = std::max<std::int64_t>(1, (span + limits_.trendBuckets - 1) / limits_.trendBuckets);
  if (request.Param("step", text) && (!ParseSeconds(text, query.step) || query.step < 1)) {
    return Error(400, "step: a whole number of seconds from 1 expected");
  }
  // A step given by the client replaces the derived one, so the number of points has to be limited
  // separately.
  if (BucketCount(query.from, query.to, query.step) > limits_.mostTrendBuckets) {
    return Error(400, "step too small: more than " + std::to_string(limits_.mostTrendBuckets) +
                          " points per series");
  }
  if (!request.Param("labels", text) || text.empty()) return Error(400, "labels: none given");
  const std::vector<std::pair<std::string, double>> numeric =
      NumericMembers(state_.Board(dataId)->viewText);
  for (const std::string& label : Split(text, ',')) {
    // Labels are matched against the board's present view, so a member that has left the view is
    // refused even if older rounds hold it.
    const bool known = std::any_of(numeric.begin(), numeric.end(),
                                   [&](const auto& member) { return member.first == label; });
    if (!known) return Error(404, "no numeric member " + label + " in the board's view");
    // A repeated label is dropped, so "a,b,a" asks for two series and counts as two against the
    // limit below.
    if (std::find(query.labels.begin(), query.labels.end(), label) == query.labels.end()) {
      query.labels.push_back(label);
    }
  }
  if (query.labels.size() > limits_.mostTrendLabels) {
    return Error(400, "at most " + std::to_string(limits_.mostTrendLabels) + " labels");
  }
  const HistoryAnswer answer = backend_.QueryHistory(query);
  if (!answer.ok) return Error(503, answer.error);
  return Json(200, HistoryJson(query, answer));
}

HttpResponse Router::SetpointList(std::uint32_t dataId) {
  const Json::Value view = ViewJson(state_.Board(dataId)->viewText);
  Json::Value rows(Json::arrayValue);
  for (const SetpointOffer& offer : backend_.Setpoints(dataId)) {
    Json::Value row = SetpointJson(offer);
    // A view that is not an object, such as the "null" before the first one, gives every set-point
    // a null value.
    row["value"] = view.isObject() ? view.get(offer.label, Json::Value()) : Json::Value();
    rows.append(row);
  }
  Json::Value body(Json::objectValue);
  body["dataId"] = dataId;
  body["writesAllowed"] = access_.WritesAllowed();
  body["setpoints"] = rows;
  return Json(200, CompactJson(body));
}

// The tests run in order: permission, origin, format, set-point, value. Nothing is queued until
// all have passed, because SubmitSetpoint expects a checked request.
HttpResponse Router::SetpointWrite(const HttpRequest& request, std::uint32_t dataId) {
  if (!access_.WritesAllowed()) {
    return Error(403, "writes are off; the host needs --allow-writes and --http-token-file");
  }
  if (!access_.SameOrigin(request)) return Error(403, "cross-site request refused");
  // A page signed in by cookie is a browser, and a browser names the origin
  // of every POST it sends.
  if (!access_.BearerMatches(request) && request.Header("origin").empty()) {
    return Error(403, "a write by session needs the Origin header");
  }
  if (!IsJsonContent(request)) return Error(415, "send application/json");
  if (request.body.size() > limits_.mostBodyBytes) return Error(413, "request too long");
  Json::Value body;
  if (!ParseStrict(request.body, body) || !body.isObject()) {
    return Error(400, "malformed JSON: an object {\"label\":...,\"value\":...} expected");
  }
  // Indexing adds a null for a missing key, which then fails the type tests below. Adding "value"
  // leaves the reference to "label" valid.
  const Json::Value& label = body["label"];
  const Json::Value& value = body["value"];
  if (!label.isString()) return Error(400, "label: a string expected");
  const std::vector<SetpointOffer> offers = backend_.Setpoints(dataId);
  const auto offer = std::find_if(offers.begin(), offers.end(), [&](const SetpointOffer& s) {
    return s.label == label.asString();
  });
  if (offer == offers.end()) return Error(404, "no set-point " + label.asString());
  std::string valueText;
  // An offer with choices takes only one of its exact texts; its min, max and step are not looked
  // at.
  if (!offer->choices.empty()) {
    if (!value.isString()) return Error(400, "value: one of the setting's texts expected");
    valueText = value.asString();
    if (std::find(offer->choices.begin(), offer->choices.end(), valueText) ==
        offer->choices.end()) {
      return Error(422, offer->label + ": " + valueText + " is none of its texts");
    }
  } else {
    if (!value.isNumeric() || value.isBool() || !std::isfinite(value.asDouble())) {
      return Error(400, "value: a number expected");
    }
    const double v = value.asDouble();
    if (v < offer->min || v > offer->max) {
      return Error(422, offer->label + ": " + MetricNumber(v) + " lies outside " +
                            MetricNumber(offer->min) + " to " + MetricNumber(offer->max));
    }
    // Steps are counted from zero, not from min. With a step of 0.5, 26.5 is 53 steps and passes,
    // while 26.3 is 52.6 and is refused. The tolerance absorbs binary rounding, as 0.3 / 0.1 comes
    // out just below 3.
    const double steps = v / offer->step;
    if (std::fabs(steps - std::round(steps)) > 1e-6) {
      return Error(422, offer->label + ": the board takes steps of " + MetricNumber(offer->step));
    }
    // The host gets the number's shortest text, so 26.50 is passed on as "26.5".
    valueText = MetricNumber(v);
  }

  // Shared with the callback, which may run after this handler has stopped waiting and returned;
  // the last holder frees it.
  const auto pending = std::make_shared<PendingSetpoint>();
  backend_.SubmitSetpoint(SetpointRequest{dataId, offer->label, valueText},
                          [pending](const SetpointOutcome& outcome) {
                            {
                              const std::lock_guard<std::mutex> lock(pending->mutex);
                              pending->outcome = outcome;
                              pending->finished = true;
                            }
                            pending->done.notify_all();
                          });
  Json::Value answer(Json::objectValue);
  answer["dataId"] = dataId;
  answer["label"] = offer->label;
  answer["value"] = value;
  std::unique_lock<std::mutex> lock(pending->mutex);
  // The wait gives up the lock while it sleeps, so the callback can store its outcome. Running out
  // of time does not withdraw the write: 202 means it is still queued or running.
  if (!pending->done.wait_for(lock, limits_.setpointWait, [&] { return pending->finished; })) {
    answer["queued"] = true;
    return Json(202, CompactJson(answer));
  }
  // Read while the lock is still held.
  const SetpointOutcome& outcome = pending->outcome;
  answer["queued"] = false;
  answer["sent"] = outcome.sent;
  answer["result"] = outcome.result;
  answer["acknowledged"] = outcome.result == 1;
  answer["readBack"] = outcome.readBack.empty() ? Json::Value() : ViewJson(outcome.readBack);
  answer["error"] = outcome.error;
  // 502 means the write was not sent. One that was sent but not acknowledged still answers 200, so
  // a client has to look at "acknowledged" as well.
  return Json(outcome.sent ? 200 : 502, CompactJson(answer));
}

HttpResponse Router::Events(const HttpRequest& request) {
  std::string text;
  std::uint32_t board = 0;
  if (request.Param("board", text)) {
    if (!ParseDataId(text, board)) return Error(400, "board: bad data id");
    if (!state_.Board(board)) return Error(404, "no board with data id " + text);
  }
  // fetch_add returns the count before this stream: with a limit of 4, the fifth caller sees 4,
  // gives its place back and is refused. Counting first keeps two simultaneous requests from both
  // taking the last place.
  if (streams_.fetch_add(1) >= limits_.mostStreams) {
    --streams_;
    return Error(503, "too many live streams");
  }
  HttpResponse response;
  // Exactly this type: the server library compresses every other text type
  // for a browser that accepts it, and a compressor holds the events back
  // until it has a block's worth. Event streams are UTF-8 by definition.
  response.contentType = "text/event-stream";
  // The state between calls sits behind shared pointers because the lambda is not mutable and a
  // copied std::function must go on with the same state.
  const auto seen = std::make_shared<std::uint64_t>(0);
  const auto first = std::make_shared<bool>(true);
  response.stream = [this, board, seen, first](const StreamWriter& write) {
    if (state_.Closed()) return false;
    std::string out;
    if (*first) {
      *first = false;
      // Asks the browser to wait two seconds before it reconnects. The first call sends the
      // present state at once, without waiting for a change.
      out = "retry: 2000\n\n";
      *seen = state_.Version();
    } else {
      const std::uint64_t now = state_.WaitForChange(*seen, limits_.streamKeepAlive);
      if (state_.Closed()) return false;
      // A line that starts with a colon is a comment which event-stream clients ignore. Writing it
      // also shows whether the client has gone, as write then returns false and the stream ends.
      if (now == *seen) return write(": keep-alive\n\n");
      std::this_thread::sleep_for(kStreamSettle);
      *seen = state_.Version();
    }
    // The version was noted before the snapshot is read, so a change in between wakes the next
    // wait. At worst the same state is sent twice; no change is missed.
    if (board != 0) {
      const std::optional<BoardSnapshot> snapshot = state_.Board(board);
      if (snapshot) out += "event: board\ndata: " + BoardDetail(*snapshot) + "\n\n";
    } else {
      Json::Value rows(Json::arrayValue);
      for (const BoardSnapshot& b : state_.Boards()) rows.append(BoardSummaryJson(b));
      out += "event: boards\ndata: " + CompactJson(rows) + "\n\n";
    }
    return write(out);
  };
  // Gives back the place taken above, however the stream ends. Both callbacks hold this, so the
  // router must outlive its streams.
  response.streamDone = [this] { --streams_; };
  return response;
}

HttpResponse Router::Metrics() {
  HttpResponse response;
  // Names the version of the text format that RenderMetrics writes, so the two must change
  // together.
  response.contentType = "text/plain; version=0.0.4; charset=utf-8";
  response.body = RenderMetrics(state_.Boards());
  return response;
}

}  // namespace console
