#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/<target>/."""
import base64
import os
import sqlite3
import struct
import tempfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
FUZZ_KEY = "FuzzKey-0123456z"  # the key fuzz_datafile.cpp unscrambles with


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def scramble(data, key=FUZZ_KEY):
    out = bytearray(data)
    for group, pos in enumerate(range(0, len(out), 4)):
        code = ord(key[group % len(key)])
        out[pos] ^= code & 0xFF
        if pos + 1 < len(out):
            out[pos + 1] ^= code >> 8
    return bytes(out)


def xml_seeds():
    write("xmltojson", "simple.xml", '<?xml version="1.0"?><r a="1"><x>t</x><x>u</x></r>')
    write("xmltojson", "nested.xml", "<r><a><b><c d='&amp;&lt;&#x4E2D;'>text</c></b></a></r>")
    write("xmltojson", "entity.xml",
          '<!DOCTYPE r [<!ENTITY e "abc">]><r><v>&e;&e;</v></r>')
    write("xmltojson", "cdata.xml", "<r><![CDATA[<not a tag>]]><!-- c --><?pi x?></r>")
    write("xmltojson", "chinese.xml", "<数据><名称>私募</名称></数据>")
    write("xmltojson", "broken.xml", "<r><a></r>")
    write("xmltojson", "deep.xml", "<a>" * 300 + "</a>" * 300)


def json_seeds():
    write("jsonbytes", "object.json", '{"a":[1,2.5,-3e2,true,false,null],"b":{"c":"\\u4e2d\\n"}}')
    write("jsonbytes", "array.json", '[{"x":1},{"x":"y"}] trailing')
    write("jsonbytes", "utf16.json", b"\xff\xfe" + '{"名":"值"}'.encode("utf-16-le"))
    write("jsonbytes", "latin1.json", b'{"k":"\xe9\xff"}')
    write("jsonbytes", "broken.json", '{"a":[1,2')
    write("jsonbytes", "deep.json", "[" * 300 + "]" * 300)


def datafile_seeds():
    text = b"".join(b"%06d" % i + b"\x00" * 10 for i in range(40))
    write("datafile", "packed.dat", scramble(zlib.compress(text)))
    write("datafile", "stored.dat", scramble(zlib.compress(b"abc" * 50, 0)))
    write("datafile", "block.dat", scramble(zlib.compress(b"\x00" * 16384, 9)))
    write("datafile", "truncated.dat", scramble(zlib.compress(text))[:40])
    write("datafile", "trailing.dat", scramble(zlib.compress(b"xyz") + b"garbage"))
    write("datafile", "notzlib.dat", b"\x00\x01\x02\x03not a zlib stream")


def nametable_seeds():
    codes = b"".join(b"\x00\x00" + (b"%06d" % (600000 + i)) + "股票名".encode("gbk")[:8].ljust(8, b"\x00")
                     for i in range(4))
    write("nametables", "codes.dat", codes)
    write("nametables", "gbk.dat", "私募基金甲".encode("gbk").ljust(50, b"\x00") + b"AB\x81".ljust(50, b"\x00"))
    write("nametables", "partial.dat", b"\xff" * 117)
    write("nametables", "empty.dat", b"")


def commatext_seeds():
    write("commatext", "plain.txt", "代码,名称,涨幅")
    write("commatext", "quoted.txt", '"a, b",  c ,"d""e",')
    write("commatext", "unterminated.txt", '"open, never closed')
    write("commatext", "spaces.txt", " , ,,")


def table_file(name, build):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "t.db")
        con = sqlite3.connect(path)
        build(con)
        con.commit()
        con.close()
        with open(path, "rb") as f:
            write("tablefile", name, f.read())


def tablefile_seeds():
    def plain(con):
        con.execute("PRAGMA page_size=512")
        con.execute('CREATE TABLE "T_smCG" (smID INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE '
                    "NOT NULL, rate REAL)")
        con.executemany("INSERT INTO T_smCG VALUES (?,?,?)",
                        [(i, "fund%d" % i, i / 3) for i in range(20)])
        con.execute("CREATE INDEX idx_rate ON T_smCG(rate)")

    def overflow(con):
        con.execute("PRAGMA page_size=512")
        con.execute("CREATE TABLE big (t TEXT, b BLOB)")
        con.execute("INSERT INTO big VALUES (?, ?)", ("x" * 1500, b"\x01" * 600))

    def wal(con):
        con.execute("PRAGMA page_size=512")
        con.execute("PRAGMA journal_mode=WAL")
        con.execute("CREATE TABLE w (a INTEGER, b TEXT)")
        con.execute("INSERT INTO w VALUES (1, 'one')")

    def two_tables(con):
        con.execute("PRAGMA page_size=512")
        con.execute("CREATE TABLE a (x)")
        con.execute("CREATE TABLE b (y)")

    def trigger(con):
        con.execute("PRAGMA page_size=512")
        con.execute("CREATE TABLE t (x INTEGER)")
        con.execute("CREATE VIEW v AS SELECT x FROM t")
        con.execute("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END")
        con.execute("INSERT INTO t VALUES (1)")

    table_file("plain.db", plain)
    table_file("overflow.db", overflow)
    table_file("wal.db", wal)
    table_file("twotables.db", two_tables)
    table_file("trigger.db", trigger)
    write("tablefile", "notsqlite.db", b"SQLite format 3\x00" + b"\x00" * 84)


def b64(size, fill):
    return base64.b64encode(bytes([fill]) * size).decode("ascii")


def releasekeys_seeds():
    key = b64(32, 7)
    write("releasekeys", "keys.json",
          '{\n  "channel": "tamsolet",\n  "version": 3,\n  "releaseKeys": [\n'
          '    {\n      "key": "%s",\n      "expires": "2027-01-31T08:00:00Z"\n    }\n  ]\n}\n'
          % key)
    write("releasekeys", "two-keys.json",
          '{"channel":"tamsolet","version":1,"releaseKeys":[{"key":"%s","expires":'
          '"2030-12-31T23:59:59Z"},{"key":"%s","expires":"2026-02-28T00:00:00Z"}]}'
          % (key, b64(32, 9)))
    write("releasekeys", "list-expires.json",
          '{"channel":"tamsolet","version":3,"expires":"2027-03-01T00:00:00Z","releaseKeys":'
          '[{"key":"%s","expires":"2027-06-30T08:00:00Z"}]}' % key)
    write("releasekeys", "bad-time.json",
          '{"channel":"tamsolet","version":1,"releaseKeys":[{"key":"%s","expires":'
          '"2027-02-30T00:00:00+01:00"}]}' % key)
    write("releasekeys", "roots", "%s %s\n%s %s\n" % (b64(32, 1), b64(64, 2), b64(32, 3),
                                                        b64(64, 4)))
    write("releasekeys", "program.sig",
          "tamsolet program v1 tamso.upd linux-x86_64 1.2.0\n%s\n" % b64(64, 5))


def encryptedkey_seeds():
    write("encryptedkey", "key",
          "tamsolet secret key v1\nargon2id13 2 67108864\n%s\n%s\n%s\n"
          % (b64(16, 1), b64(24, 2), b64(80, 3)))
    write("encryptedkey", "costly", "tamsolet secret key v1\nargon2id13 4 1073741824\n%s\n%s\n%s\n"
          % (b64(16, 1), b64(24, 2), b64(80, 3)))
    write("encryptedkey", "plain", b64(64, 6) + "\n")


def versionrecord_seeds():
    digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
    write("versionrecord", "record.txt", "12\n" + digest + "\n")
    write("versionrecord", "versiononly.txt", "7\n")
    write("versionrecord", "largest.txt", "9223372036854775807\n")
    write("versionrecord", "overflow.txt", "9223372036854775808\n" + digest + "\n")
    write("versionrecord", "upperhex.txt", "12\n" + digest.upper() + "\n")
    write("versionrecord", "crlf.txt", "12\r\n" + digest + "\r\n")


def rawcsv_seeds():
    write("rawcsv", "holders.csv",
          "代码,报告期,公告日,股东名称,股东性质,持股数,占流通股比例,增减\n"
          "600001,20250331,20250420,甲投资管理有限公司-甲一号私募证券投资基金,私募基金,1000,1.00,新进\n"
          "600001,20250515,20250520,\"丁投资有限公司－丁一号\",,3000,3.00,\n")
    write("rawcsv", "prices-bom-crlf.csv",
          b"\xef\xbb\xbf" + "代码,日期,收盘,复权因子\r\n600001,20250102,10.5,1.000000\r\n"
          "600001,20250230,x,1\r\n".encode("utf-8"))
    write("rawcsv", "quotes.csv",
          'a,"quoted, with ""quotes""\nand a line break",c\n\n"unclosed,d\n')
    write("rawcsv", "gbk.csv", "代码,名称\n600001,甲\n".encode("gbk"))
    write("rawcsv", "afterquote.csv", 'x,"a"b\n')


def pricecuts_seeds():
    # The first byte: parts (low three bits) and the code's column (next bits).
    rows = "".join("6000%02d,202501%02d,10,1\n" % (s, d) for s in range(1, 6) for d in range(1, 5))
    write("pricecuts", "grouped.csv", "\x03代码,日期,收盘,复权因子\n" + rows)
    write("pricecuts", "one-stock.csv", "\x07c,d\n" + "1,a\n" * 20)
    write("pricecuts", "quoted-break.csv",
          '\x04c,d\n1,a\n1,"b\n2,x\n"\n2,c\n3,d\n3,"e\n4,f\n')
    write("pricecuts", "crlf-blanks.csv", "\x02c,d\r\n1,a\r\n\r\n2,b\r\n 2 ,c\r\n3,d\r\n")
    write("pricecuts", "second-column.csv", "\x0bd,c\na,1\nb,1\nc,2\nd,2\ne,3\n")
    write("pricecuts", "header-only.csv", "\x05c,d\n")


def plainrows_seeds():
    # The first byte: prices.csv below 0x80, holders.csv from it; its low bits pick where the
    # columns are (fuzz_plainrows.cpp's layouts).
    write("plainrows", "prices.csv",
          "\x00代码,日期,收盘,复权因子\n600001,20250102,7.23,13.8524\n"
          "600001,20250103,7.3,13.8524\r\n600002,20250103,12,1\n")
    write("plainrows", "prices-unusual.csv",
          "\x00c,d,e,f\n 600001,20250102,7.23,1\n600001,20250230,7,1\n600003,20250102,7,1\n"
          "600001,20250102,-7,1\n600001,20250102,0.0,1\n600001,20250102,7e1,1\n\n"
          "600001,20250102,1234567890123456,1\n600001,20250102,.5,5.\n"
          "\"600001\",20250102,7,1\n600001,20250102\n600001,20250102,7,1,extra\r\n"
          "600001,20250102,7,1\rx\n600001,20250102,7,1")
    write("plainrows", "prices-other-column.csv",
          "\x02c,d,x,e,f\n600001,20250102,x,1.5,2.25\n600001,20250102,\"a,b\",1.5,2.25\n"
          "600001,20250102,,1.5,2.25,\"q\"\n600001,20250102,a\rb,1.5,2.25\n")
    holders = ("代码,报告期,公告日,股东名称,股东性质,持股数,占流通股比例\n"
               "600001,20241231,20250320,甲私募基金管理有限公司-甲一号,私募基金,1200000,1.23\n"
               "600001,20241231,20250320,中国工商银行-乙基金,证券投资基金,900000,0\r\n"
               "600001,20241231,20250320, 空格 ,,5,0.5\n"
               "600001,20241231,20250320,,私募基金,5,0.5\n"
               "600001,20241231,20250320,丙,私募基金,0,0.5\n"
               "600001,20241231,20250320,\"丁,戊\",私募基金,7,0.5\n"
               "600004,20241231,20250320,己,一般法人,7,-0.5\n"
               "600002,20240931,20250320,庚,一般法人,7,0.5\n")
    write("plainrows", "holders.csv", "\x80" + holders)
    write("plainrows", "holders-other-column.csv",
          "\x82代码,报告期,公告日,增减,股东名称,股东性质,持股数,占流通股比例\n"
          "600001,20241231,20250320,新进,甲私募基金管理有限公司-甲一号,私募基金,1200000,1.23\n"
          "600001,20241231,20250320,不变,乙,,900000,2\n")


if __name__ == "__main__":
    xml_seeds()
    json_seeds()
    datafile_seeds()
    nametable_seeds()
    commatext_seeds()
    tablefile_seeds()
    releasekeys_seeds()
    encryptedkey_seeds()
    versionrecord_seeds()
    rawcsv_seeds()
    pricecuts_seeds()
    plainrows_seeds()
