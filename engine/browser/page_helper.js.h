/*
 * Supplies the JavaScript that Call::code() in page_content.cpp puts in front of each helper call.
 * Its first run in a document builds one object of functions under window.__vyr, and later runs
 * find and reuse it, so a newly loaded document needs no separate setup. The functions answer with
 * strings, lists or null, which ask() unpacks and text_of() turns into script text. Names and
 * parameter order must match the Call chains on the C++ side, as nothing checks them when
 * compiling.
 */
#pragma once
// The engine's helper code inside pages. It runs in the engine's own isolated world: the
// page shares the document with it, but cannot see or replace these functions.
namespace vyr::browser {

// An element search takes the first match in document order. For the filter ["a", "id", "Top", "",
// ""] the tag and id match in any case, and the empty second value passes everything. content and
// setContent compare the second attribute's page value as written with the lowered wanted one;
// attribute lowers both. In `field` an empty value reads and any other writes: reading a radio
// group skips unchecked buttons and returns the checked one's value. The text must never contain
// the raw string's closing delimiter.
inline constexpr const char* kPageHelper = R"JS(
window.__vyr || (window.__vyr = (function () {
  const low = s => String(s).toLowerCase();
  const all = () => document.getElementsByTagName('*');
  const tagOk = (el, t) => t === '' || low(el.tagName) === low(t);
  // A missing attribute reads as null: it passes an empty wanted value and fails any other.
  const attrOk = (el, n, v, lowerPage) => {
    if (v === '') return true;
    const a = n === '' ? null : el.getAttribute(n);
    if (a === null) return false;
    return (lowerPage ? low(a) : String(a)) === low(v);
  };
  const first = (f, lowerSecond) => {
    const els = all();
    for (let i = 0; i < els.length; i++) {
      const el = els[i];
      if (tagOk(el, f[0]) && attrOk(el, f[1], f[2], true) && attrOk(el, f[3], f[4], lowerSecond)) return el;
    }
    return null;
  };
  const selectionHtml = () => {
    const s = window.getSelection();
    if (!s || s.rangeCount === 0) return '';
    const d = document.createElement('div');
    for (let i = 0; i < s.rangeCount; i++) d.appendChild(s.getRangeAt(i).cloneContents());
    return d.innerHTML;
  };
  const caretKind = () => {
    const el = document.activeElement;
    if (!el) return '';
    const t = el.tagName.toUpperCase();
    return t === 'TEXTAREA' || t === 'INPUT' ? t : '';
  };
  const named = (el, n) => el.name !== undefined && low(el.name) === low(n);
  return {
    title: v => { if (v === null) return document.title; document.title = v; return v; },
    bg: v => { if (v === null) return String(document.bgColor); document.bgColor = v; return v; },
    links: (a, v, l) => { document.linkColor = a; document.vlinkColor = v; document.alinkColor = l; return null; },
    fromPoint: (x, y, attr) => {
      const el = document.elementFromPoint(x, y);
      if (!el) return null;
      if (attr === null) return el.tagName;
      const a = el.getAttribute(attr);
      return a === null ? '' : a;
    },
    list: (t, n, v, collect) => {
      const out = [], els = all();
      for (let i = 0; i < els.length; i++) {
        const el = els[i];
        if (!tagOk(el, t) || !attrOk(el, n, v, true)) continue;
        const a = collect === '' ? null : el.getAttribute(collect);
        if (a !== null) out.push(a);
      }
      return out;
    },
    content: (f, text, inner) => {
      const el = first(f, false);
      if (!el) return null;
      return inner ? (text ? el.innerText : el.innerHTML) : (text ? el.outerText : el.outerHTML);
    },
    setContent: (f, value, text, inner) => {
      const el = first(f, false);
      if (!el) return null;
      if (inner) { if (text) el.innerText = value; else el.innerHTML = value; }
      else { if (text) el.outerText = value; else el.outerHTML = value; }
      return null;
    },
    attribute: (f, name) => {
      const el = first(f, true);
      if (!el) return null;
      return name === '' ? null : el.getAttribute(name);
    },
    field: (type, name, value) => {
      const tag = type === 'textarea' ? 'TEXTAREA' : 'INPUT';
      const els = all();
      for (let i = 0; i < els.length; i++) {
        const el = els[i];
        if (el.tagName.toUpperCase() !== tag || !named(el, name)) continue;
        if (type === 'textarea') {
          if (value === '') return el.value;
          el.value = value; return 'done';
        }
        const it = low(el.type);
        if (type === 'text' || type === 'password') {
          if (it !== type) continue;
          if (value === '') return el.value;
          el.value = value; return 'done';
        }
        if (it !== 'checkbox' && it !== 'radio') continue;
        if (type === 'checkbox') {
          if (value === '') return el.checked ? '1' : '0';
          el.checked = value === '1'; return 'done';
        }
        if (value === '') { if (el.checked) return el.value; continue; }
        if (low(el.value) !== low(value)) continue;
        el.checked = true; return 'done';
      }
      return 'not found';
    },
    select: (name, keys, text) => {
      const els = document.getElementsByTagName('select');
      for (let i = 0; i < els.length; i++) {
        const el = els[i];
        if (!named(el, name)) continue;
        const key = o => text ? o.text : o.value;
        if (keys === null) {
          const got = [];
          for (const o of el.options) if (o.selected && key(o) !== '') got.push(key(o));
          return got.join('^^');
        }
        const want = low(keys);
        for (const o of el.options) o.selected = want.indexOf(low(key(o))) >= 0;
        return 'done';
      }
      return 'not found';
    },
    selection: html => html ? selectionHtml() : (window.getSelection ? window.getSelection().toString() : ''),
    paste: v => {
      if (v.charAt(0) === '1') document.execCommand('insertText', false, v);
      else document.execCommand('insertHTML', false, v);
      return null;
    },
    command: (name, v) => { try { document.execCommand(name, v === '', v); } catch (e) {} return null; },
    source: () => document.body ? document.body.outerHTML : null,
    caret: caretKind,
    cut: () => { document.execCommand('delete', false, null); return null; }
  };
})());
)JS";

}  // namespace vyr::browser
