"""A week of 5-second rounds (120,960 records) drawn as a trend: the host
reads the numbers stored beside the history and folds them on the server;
the figure is how long the page takes from the click to the drawn chart."""
import math
import os
import sqlite3
import struct
import sys
import time
import unittest

from selenium.webdriver.common.by import By

import console_fixture as f

WEEK = 7 * 86400
ROUND = 5
DRAWS = 3


class TrendOfAWeek(unittest.TestCase):
    def test_a_week_of_rounds_is_drawn(self):
        work = f.Work()
        try:
            board = f.start_simulator(work, "sim", "normal.json")
            # One short run stores a real round and its numbers' layout.
            f.start_host(work, ["--tcp", board, "--rounds", "1", "--interval", "0",
                                "--history", "h.db", "--http", "127.0.0.1:0"], "first")
            f.wait_for("the first run to end", lambda: work.processes[-1].poll() is not None)
            self.assertEqual(work.processes[-1].returncode, 0, work.read("first.err"))
            records = self.fill_week(work.file("h.db"))

            address = f.start_host(work, ["--tcp", board, "--interval", "5", "--history", "h.db",
                                          "--http", "127.0.0.1:0"])
            driver = f.browser(work)
            try:
                driver.get(address + "boards/1")
                f.until(driver, "the trend controls",
                        lambda d: d.find_elements(By.CSS_SELECTOR, 'button[data-span="604800"]'))
                figures = []
                for _ in range(DRAWS):
                    driver.execute_script(
                        "document.getElementById('trend-status').removeAttribute('data-drawn-ms')")
                    driver.find_element(By.CSS_SELECTOR, 'button[data-span="604800"]').click()
                    status = driver.find_element(By.ID, "trend-status")
                    f.until(driver, "the week's trend",
                            lambda d: status.get_attribute("data-drawn-ms"))
                    figures.append(float(status.get_attribute("data-drawn-ms")))
                    # The span ends at the click, a few rounds after the last one stored.
                    self.assertGreaterEqual(int(status.get_attribute("data-records")),
                                            records - 20)
                    # Folded on the server: about a thousand points, not a week of rounds.
                    self.assertTrue(900 <= int(status.get_attribute("data-points")) <= 1001)
                driver.execute_script(
                    "document.getElementById('group-trends').scrollIntoView()")
                f.screenshot(driver, "console-trend.png")
                print(f"trend of a week: {records} rounds drawn in "
                      f"{', '.join(f'{ms:.0f}' for ms in figures)} ms (click to chart)",
                      file=sys.stderr)
            finally:
                driver.quit()
        finally:
            work.close()

    def fill_week(self, path):
        """Rounds every 5 s for the week up to now, the outdoor temperature
        swinging by the day, in the layout the first run stored."""
        db = sqlite3.connect(path)
        layout, numbers = db.execute(
            "SELECT layout_id, numbers FROM history_values LIMIT 1").fetchone()
        labels = __import__("json").loads(db.execute(
            "SELECT labels FROM history_value_layouts WHERE layout_id = ?", (layout,)
        ).fetchone()[0])
        values = list(struct.unpack(f"<{len(labels)}d", numbers))
        outdoor = labels.index("室外温度")
        end = int(time.time())
        rows = []
        for t in range(end - WEEK, end, ROUND):
            values[outdoor] = round(25 + 8 * math.sin(2 * math.pi * t / 86400), 1)
            rows.append((1, t, layout, struct.pack(f"<{len(labels)}d", *values)))
        with db:
            db.executemany("INSERT INTO history_values (data_id, stored_at, layout_id, numbers) "
                           "VALUES (?, ?, ?, ?)", rows)
        db.close()
        return len(rows)


if __name__ == "__main__":
    unittest.main()
