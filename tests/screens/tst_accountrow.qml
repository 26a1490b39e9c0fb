pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import VarnokTest
import VarnokTest.Cases

// The cards as the main screen lists them: order, code, countdown, colours and taps.
ScreenTestCase {
    id: testCase

    name: "AccountRow"

    // RFC 6238's SHA-1 key, so its test vectors give the expected codes.
    readonly property var rfc: ({ id: "ID-R", issuer: "ACME", label: "alice",
                                  secret: "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" })
    readonly property var other: ({ id: "ID-O", issuer: "Varnok", label: "bob",
                                    secret: "JBSWY3DPEHPK3PXP" })
    readonly property var unusable: ({ id: "ID-U", issuer: "Old", label: "carol",
                                       secret: "0189" })
    readonly property var stored: [other, rfc, unusable]
    readonly property real periodStart: 1234567890 // a multiple of 30

    function cards(view) {
        const list = findChild(view, "list");
        compare(list.count, stored.length);
        settle(); // the list builds its cards when it is polished
        const found = stored.map((account, index) => list.itemAtIndex(index));
        found.forEach(card => verify(card, "every card is built"));
        return found;
    }

    function test_cards_in_stored_order() {
        const view = makeView(stored);
        const list = findChild(view, "list");
        const all = cards(view);
        all.forEach((card, index) => {
            const account = stored[index];
            compare(Fixtures.shownTexts(card).slice(0, 2), [account.issuer, account.label]);
            compare(card.x, 0);
            compare(card.width, list.width);
            if (index > 0)
                compare(card.y, all[index - 1].y + all[index - 1].height + 12, "12 apart");
        });
    }

    function test_code_data() {
        return [
            { tag: "59", now: 59, code: "287 082" },
            { tag: "1111111109", now: 1111111109, code: "081 804" },
            { tag: "1234567890", now: 1234567890, code: "005 924" },
            { tag: "2000000000", now: 2000000000, code: "279 037" },
        ];
    }

    // Grouped by three; a secret that makes no code shows hyphens instead.
    function test_code(data) {
        const view = makeView(stored);
        const all = cards(view);
        view.model.tick(data.now);
        compare(findChild(all[1], "code").text, data.code);
        compare(findChild(all[2], "code").text, "--- ---");
        verify(/^[0-9]{3} [0-9]{3}$/.test(findChild(all[0], "code").text));
    }

    function test_countdown_data() {
        return [
            { tag: "period start", past: 0, left: 30, nearEnd: false },
            { tag: "6 seconds left", past: 24, left: 6, nearEnd: false },
            { tag: "5 seconds left", past: 25, left: 5, nearEnd: true },
            { tag: "1 second left", past: 29, left: 1, nearEnd: true },
            { tag: "29.999 truncated", past: 29.999, left: 1, nearEnd: true },
        ];
    }

    // Near the end the code and the arc turn to danger; the number and the track never change.
    function test_countdown(data) {
        const view = makeView(stored);
        const all = cards(view);
        view.model.tick(periodStart + data.past);
        for (const card of all) {
            const what = card.label + ": ";
            const code = findChild(card, "code");
            const ring = findChild(card, "ring");
            const number = findChild(card, "secondsLeft");
            if (data.nearEnd) {
                compareColour(code.color, 0.906, 0.698, 0.643, what + "code (danger)");
                compareColour(ring.arcColor, 0.906, 0.698, 0.643, what + "arc (danger)");
            } else {
                compareColour(code.color, 0.965, 0.945, 0.906, what + "code (ink)");
                compareColour(ring.arcColor, 0.902, 0.788, 0.541, what + "arc (gold)");
            }
            compareColour(ring.trackColor, 0.965, 0.945, 0.906, what + "track", 0.2);
            compareColour(number.color, 0.965, 0.945, 0.906, what + "number");
            compare(number.text, String(data.left), what + "number");
            fuzzyCompare(ring.fraction, data.left / 30, 1e-12, what + "arc fraction");
        }
    }

    function test_ring_box() {
        const card = cards(makeView(stored))[0];
        const box = findChild(card, "countdown");
        compare(box.width, 58);
        compare(box.height, 58);
        const ring = findChild(card, "ring");
        compare(ring.lineWidth, 4);
        // The stroke is centred on the 58-wide circle, so it reaches half a line past the box.
        compare(ring.width, 62);
        compare(ring.x + ring.width / 2, box.width / 2);
        compare(ring.y + ring.height / 2, box.height / 2);
        compare(box.mapToItem(card, box.width, 0).x, card.width - 18, "at the trailing padding");
    }

    function test_taps_data() {
        return [
            { tag: "card padding", copies: true,
              at: card => ({ item: card, x: card.width / 2, y: 9 }) },
            { tag: "code", copies: true,
              at: card => ({ item: findChild(card, "code") }) },
            { tag: "Remove", removes: true,
              at: card => ({ item: findChild(card, "remove") }) },
            { tag: "Edit", edits: true,
              at: card => ({ item: findChild(card, "edit") }) },
        ];
    }

    // A button runs only its own action; anywhere else on the card copies that card's code at
    // the screen's instant.
    function test_taps(data) {
        const view = makeView(stored);
        const card = cards(view)[1];
        const model = view.model;
        Fixtures.setClipboardText("untouched");
        const at = data.at(card);
        model.tick(59); // no event runs between here and the click, so no tick replaces it
        mouseClick(at.item, at.x, at.y);
        compare(Fixtures.clipboardText(), data.copies ? "287082" : "untouched");
        compare(model.copied, !!data.copies);
        compare(model.pendingDelete.present, !!data.removes);
        compare(model.editing.present, !!data.edits);
        if (data.removes)
            compare(model.pendingDelete.id, rfc.id);
        if (data.edits)
            compare(model.editing.id, rfc.id);
    }
}
