-- The program's start sequence as wrk requests: the configuration file, the
-- welcome page, a list, over and over, each on a connection of its own
-- ("Connection: close", as the program asks). Counts the answers by status;
-- done() prints one line: "requests N rps R p99_ms P non2xx X".
local paths = { "/cfg_net.ini", "/ad_exe_welcome.html", "/db_radio_net.db" }
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  i = 0
  non2xx = 0
  requests = {}
  for n, path in ipairs(paths) do
    requests[n] = wrk.format("GET", path, { ["Connection"] = "close", ["User-Agent"] = "ZIRKO!" })
  end
end

function request()
  i = i % #requests + 1
  return requests[i]
end

function response(status, headers, body)
  if status < 200 or status > 299 then
    non2xx = non2xx + 1
  end
end

function done(summary, latency, requests)
  local bad = 0
  for _, thread in ipairs(threads) do
    bad = bad + thread:get("non2xx")
  end
  local errors = summary.errors
  io.write(string.format("requests %d rps %.0f p99_ms %.2f non2xx %d socket_errors %d\n",
    summary.requests, summary.requests / (summary.duration / 1e6), latency:percentile(99) / 1000, bad,
    errors.connect + errors.read + errors.write + errors.timeout))
end
