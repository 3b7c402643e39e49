#!/usr/bin/python3
"""A plain-text drop target of another program: a window titled "Cíl" with a
text box that takes text/plain drops, written to OUT as it arrives.

    /usr/bin/python3 drop_target.py OUT
"""
import sys

from PyQt5.QtWidgets import QApplication, QPlainTextEdit


def main():
    out = sys.argv[1]
    app = QApplication(sys.argv[:1])
    box = QPlainTextEdit()
    box.setWindowTitle("Cíl")
    box.resize(500, 400)

    def save():
        with open(out, "w", encoding="utf-8") as f:
            f.write(box.toPlainText())

    box.textChanged.connect(save)
    box.show()
    return app.exec_()


if __name__ == "__main__":
    sys.exit(main())
