#!/usr/bin/env python3
"""Writes shop.sql, the sample shop database as SQL text, to standard output.

The rows come from a fixed linear congruential sequence, so every run writes the same file:
    python3 examples/make_shop_sql.py > examples/shop.sql
"""

FIRST = ["Anna", "Boris", "Clara", "David", "Elena", "Felix", "Greta", "Hugo", "Irene", "Jonas",
         "Karla", "Leon", "Mira", "Nils", "Olga", "Paul", "Rita", "Sven", "Tanja", "Viktor"]
LAST = ["Adler", "Berg", "Castell", "Dorn", "Eich", "Falk", "Graf", "Horn", "Ilse", "Jung",
        "Kern", "Lang", "Moor", "Nagel", "Ost", "Pohl", "Quast", "Roth", "Stein", "Thal"]
CITIES = [("Lisbon", "Portugal"), ("Porto", "Portugal"), ("Vienna", "Austria"), ("Graz", "Austria"),
          ("Lyon", "France"), ("Nantes", "France"), ("Turin", "Italy"), ("Bologna", "Italy"),
          ("Ghent", "Belgium"), ("Utrecht", "Netherlands")]
PRODUCTS = [
    ("Tea", ["Green tea", "Black tea", "Mint tea", "Chamomile", "Earl grey", "Rooibos"]),
    ("Coffee", ["Espresso beans", "Filter coffee", "Decaf beans", "Mocha blend", "Cold brew"]),
    ("Sweets", ["Dark chocolate", "Milk chocolate", "Honey cake", "Almond biscuits", "Fruit jelly",
                "Nougat"]),
    ("Kitchen", ["Teapot", "Coffee grinder", "Mug", "Tea strainer", "Milk jug", "Kettle", "Tray"]),
    ("Pantry", ["Cane sugar", "Wild honey", "Oat milk", "Cinnamon", "Vanilla pods", "Cocoa"]),
]


class Sequence:
    """A small linear congruential generator: the same numbers on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return (self.state >> 8) % n


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def main():
    seq = Sequence(20261227)
    out = []
    out.append("-- The sample shop: customers, products, orders and order lines.")
    out.append("-- Written by make_shop_sql.py; load it with: sqlite3 shop.sqlite < shop.sql")
    out.append("PRAGMA foreign_keys = ON;")
    out.append("BEGIN TRANSACTION;")
    out.append("CREATE TABLE customers (CustNo INTEGER PRIMARY KEY, Name TEXT NOT NULL, "
               "City TEXT NOT NULL, Country TEXT NOT NULL, Email TEXT NOT NULL);")
    out.append("CREATE TABLE products (ProdNo INTEGER PRIMARY KEY, Name TEXT NOT NULL, "
               "Category TEXT NOT NULL, Price REAL NOT NULL, Stock INTEGER NOT NULL);")
    out.append("CREATE TABLE orders (OrderNo INTEGER PRIMARY KEY, "
               "CustNo INTEGER NOT NULL REFERENCES customers(CustNo), OrderDate TEXT NOT NULL);")
    out.append("CREATE TABLE order_lines (OrderNo INTEGER NOT NULL REFERENCES orders(OrderNo), "
               "LineNo INTEGER NOT NULL, ProdNo INTEGER NOT NULL REFERENCES products(ProdNo), "
               "Qty INTEGER NOT NULL, Price REAL NOT NULL, PRIMARY KEY (OrderNo, LineNo));")

    customers = 40
    for no in range(1, customers + 1):
        first = FIRST[(no - 1) % len(FIRST)]
        last = LAST[(no * 7) % len(LAST)]
        city, country = CITIES[seq.next(len(CITIES))]
        email = f"{first.lower()}.{last.lower()}@example.com"
        out.append(f"INSERT INTO customers VALUES ({no}, {quote(first + ' ' + last)}, {quote(city)}, "
                   f"{quote(country)}, {quote(email)});")

    prices = {}
    no = 0
    for category, names in PRODUCTS:
        for name in names:
            no += 1
            price = (150 + seq.next(4850)) / 100.0
            prices[no] = price
            stock = seq.next(240)
            out.append(f"INSERT INTO products VALUES ({no}, {quote(name)}, {quote(category)}, "
                       f"{price:.2f}, {stock});")
    products = no

    orders = 80
    for order in range(1, orders + 1):
        cust = 1 + seq.next(customers)
        month = 1 + (order - 1) * 12 // orders
        day = 1 + seq.next(28)
        out.append(f"INSERT INTO orders VALUES ({1000 + order}, {cust}, '2026-{month:02d}-{day:02d}');")
        used = set()
        for line in range(1, 2 + seq.next(4)):
            prod = 1 + seq.next(products)
            while prod in used:
                prod = prod % products + 1
            used.add(prod)
            qty = 1 + seq.next(9)
            out.append(f"INSERT INTO order_lines VALUES ({1000 + order}, {line}, {prod}, {qty}, "
                       f"{prices[prod]:.2f});")
    out.append("COMMIT;")
    print("\n".join(out))


if __name__ == "__main__":
    main()
