"""Debian's Prometheus scrapes the console's /metrics with the bearer token,
and its query API returns the board's outdoor temperature."""
import json
import os
import unittest
import urllib.parse

import console_fixture as f


class PrometheusScrapesTheConsole(unittest.TestCase):
    def test_query_api_returns_the_outdoor_temperature(self):
        work = f.Work()
        try:
            board = f.start_simulator(work, "sim", "normal.json")
            work.write("token", f.TOKEN + "\n")
            address = f.start_host(work, [
                "--tcp", board, "--interval", "0.5", "--http", "127.0.0.1:0",
                "--http-token-file", "token", "--diag", "diag.txt"])
            target = urllib.parse.urlparse(address).netloc
            port = f.free_port()
            work.write("prometheus.yml", f"""global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: ventaro
    metrics_path: /metrics
    authorization:
      type: Bearer
      credentials_file: {work.file("token")}
    static_configs:
      - targets: ["{target}"]
""")
            work.start(["/usr/bin/prometheus", "--config.file=" + work.file("prometheus.yml"),
                        "--storage.tsdb.path=" + work.file("tsdb"),
                        f"--web.listen-address=127.0.0.1:{port}", "--log.level=warn"],
                       "prometheus")
            query = urllib.parse.urlencode({"query": 'ventaro_value{label="室外温度"}'})

            def outdoor():
                try:
                    status, _, body = f.http(
                        "GET", f"http://127.0.0.1:{port}/api/v1/query?{query}")
                except OSError:
                    return None  # not listening yet
                result = json.loads(body)["data"]["result"] if status == 200 else []
                return result[0] if result else None

            sample = f.wait_for("Prometheus to scrape the console", outdoor, seconds=60)
            self.assertEqual(sample["metric"]["data_id"], "1")
            self.assertEqual(sample["metric"]["job"], "ventaro")
            self.assertEqual(float(sample["value"][1]), 31.2)
        finally:
            work.close()


if __name__ == "__main__":
    unittest.main()
