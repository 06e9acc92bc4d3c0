"""The console in a real browser against the harness and simulated boards:
site page, board page with live values and alarms, trends, set-points, and
the page's escaping of texts from the site files."""
import json
import re
import time
import unittest
from urllib.parse import quote

from selenium.webdriver.common.by import By

import console_fixture as f

# A label a site file could carry; the page must show it as text.
HOSTILE = '<img src=x onerror="document.title=1">'
TIME = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")


class ConsolePages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = f.Work()
        try:
            f.copy_demo_ini(cls.work, [1, 2], {2: {HOSTILE: "T00000099," + HOSTILE}})
            # Board 1 starts normal; 20 s on (well after the browser has
            # the page open), its outdoor temperature rises and the external
            # emergency stop trips.
            first = f.start_simulator(cls.work, "sim1", "normal.json",
                                      ["20:19=355", "20:17=0x0010"])
            second = f.start_simulator(cls.work, "sim2", "alarms.json")
            cls.work.write("site.yaml", f"""history: history.db
lines:
  - name: room-a
    tcp: {first}
    boards:
      - {{data_id: 1, interval: 0.5}}
  - name: room-b
    tcp: {second}
    boards:
      - {{data_id: 2, interval: 0.5}}
""")
            cls.work.write("token", f.TOKEN + "\n")
            cls.address = f.start_host(cls.work, [
                "--site", "site.yaml", "--http", "127.0.0.1:0", "--http-token-file", "token",
                "--allow-writes", "--diag", "diag.txt"])
            cls.driver = f.browser(cls.work)
            f.sign_in(cls.driver, cls.address)
        except BaseException:
            cls.work.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.work.close()

    def cell(self, label):
        found = self.driver.find_elements(By.CSS_SELECTOR, f'td.value[data-label="{label}"]')
        return found[0] if found else None

    def open_board(self, data_id):
        self.driver.get(f"{self.address}boards/{data_id}")
        f.until(self.driver, "the board's view",
                lambda d: self.cell("室外温度") is not None and self.cell("室外温度").text != "—")

    def test_site_page_lists_every_board(self):
        self.driver.get(self.address)
        def both_online(driver):
            rows = f.row_texts(driver, "#boards tr")
            return rows if len(rows) == 2 and all(r[3] == "online" for r in rows) else None

        rows = f.until(self.driver, "two online boards", both_online)
        # Line, unit, data id, state, last round, completed, failed, alarms.
        self.assertEqual([r[0] for r in rows], ["room-a", "room-b"])
        self.assertEqual([r[2] for r in rows], ["1", "2"])
        self.assertRegex(rows[0][4], TIME)
        # Board 2 plays the alarm scenario: its alarm count is not zero.
        self.assertGreater(int(rows[1][7]), 0)
        f.screenshot(self.driver, "console-site.png")

    def test_board_page_follows_the_board_and_its_alarms(self):
        self.open_board(1)
        self.assertEqual(self.cell("室外温度").text, "31.2", "the step came before the page")
        self.assertEqual(self.cell("运行状态").text, "通风")
        self.assertEqual(self.cell("新风设备3型号").text, "162")  # units side by side
        # The simulator's step reaches the page live and is marked.
        outdoor = f.until(self.driver, "the outdoor temperature to change",
                          lambda d: self.cell("室外温度") if self.cell("室外温度").text == "35.5"
                          else None)
        self.assertIn("changed", outdoor.get_attribute("class"))
        # Label, id, level, state, value, message, raised, cleared.
        row = f.until(self.driver, "the emergency stop alarm", lambda d: next(
            (r for r in f.row_texts(d, "#alarms tr") if r[0] == "外部急停" and r[3] == "raised"),
            None))
        self.assertEqual(row[2], "2")
        self.assertRegex(row[6], TIME)
        # The plug-in's own lines of this board.
        f.until(self.driver, "diagnostic lines",
                lambda d: "rvSize is" in d.find_element(By.ID, "diag").text)
        f.screenshot(self.driver, "console-board.png", whole_page=True)

    def test_setpoint_change_is_acknowledged_and_read_back(self):
        self.open_board(1)
        offered = json.loads(f.http("GET", self.address + "api/boards/1/setpoints", f.TOKEN)[2])
        self.assertIn("空调联动温度", [s["label"] for s in offered["setpoints"]])
        field = self.driver.find_element(By.CSS_SELECTOR, '[data-setpoint="空调联动温度"]')
        field.clear()
        field.send_keys("27.5")
        field.submit()
        result = self.driver.find_element(By.CSS_SELECTOR, '[data-result="空调联动温度"]')
        f.until(self.driver, "the write's outcome",
                lambda d: "acknowledged" in result.text or "not" in result.text or
                "error" in result.text)
        self.assertIn("acknowledged, read back 27.5", result.text)
        # The board itself now holds the value: the next rounds read it.
        f.until(self.driver, "the view to show the new set-point",
                lambda d: self.cell("空调联动温度").text == "27.5")
        status, _, body = f.http("GET", self.address + "api/boards/1/view", f.TOKEN)
        self.assertEqual(json.loads(body)["空调联动温度"], 27.5)

    def test_trend_draws_the_stored_rounds(self):
        self.open_board(1)
        # A few rounds into the history first.
        f.until(self.driver, "rounds in the history", lambda d: json.loads(f.http(
            "GET", self.address + "api/boards/1/history?step=1&labels=" + quote("室外温度"),
            f.TOKEN)[2])["records"] >= 6)
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-span="3600"]').click()
        status = self.driver.find_element(By.ID, "trend-status")
        f.until(self.driver, "the trend", lambda d: status.get_attribute("data-points"))
        self.assertGreaterEqual(int(status.get_attribute("data-records")), 6)
        # The chart holds the outdoor temperature before and after the step.
        band = self.driver.execute_script(
            "const c = Chart.getChart('trend-chart');"
            "const ys = (l) => c.data.datasets.find(d => d.label === l).data.map(p => p.y);"
            "return [ys('室外温度 min'), ys('室外温度 max')];")
        self.assertAlmostEqual(min(band[0]), 31.2, places=6)
        self.assertAlmostEqual(max(band[1]), 35.5, places=6)

    def test_page_shows_site_texts_as_text(self):
        self.open_board(2)
        cell = f.until(self.driver, "the site file's label",
                       lambda d: next((th for th in d.find_elements(By.TAG_NAME, "th")
                                       if th.text == HOSTILE), None))
        self.assertTrue(cell.is_displayed())
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, "img"), [])
        self.assertNotEqual(self.driver.title, "1")


if __name__ == "__main__":
    unittest.main()
