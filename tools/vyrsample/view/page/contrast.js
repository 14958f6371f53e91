// Brightness and contrast of the picture, for the display only: the page's
// histogram with two limits to drag, their fields, an automatic stretch,
// gamma or log, and a lookup table. The server draws each picture
// (/api/picture.png?lo=&hi=&gamma=&log=&lut=); profiles never change.
// window.vyrContrast exposes the state and the current parameters.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('histogram');
  const fields = { lo: $('lo'), hi: $('hi'), gamma: $('gamma'), log: $('log'), lut: $('lut') };
  const state = { histogram: null, lo: 0, hi: 1, drag: null, shownSeq: 0 };

  // Six significant digits, as the other readouts.
  const short = (v) => String(Number(Number(v).toPrecision(6)));

  // The display's parameters; empty while the picture is the server's default.
  function params() {
    if (!state.histogram || state.default) return {};
    const p = { lo: String(state.lo), hi: String(state.hi) };
    const gamma = Number(fields.gamma.value);
    if (fields.log.checked) p.log = '1';
    else if (gamma > 0 && gamma !== 1) p.gamma = String(gamma);
    if (fields.lut.value !== 'gray') p.lut = fields.lut.value;
    return p;
  }

  // One picture asked for at a time; the latest limits win.
  let busy = false;
  let again = false;
  function requestPicture() {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    again = false;
    const seq = ++state.shownSeq;
    const query = new URLSearchParams(params()).toString();
    const picture = new Image();
    const done = () => {
      busy = false;
      if (again) requestPicture();
    };
    picture.onload = () => {
      window.vyrView.setPicture(picture);
      document.body.dataset.pictureSeq = String(seq);
      done();
    };
    picture.onerror = () => {
      const status = $('status');
      status.textContent = 'the picture could not be drawn';
      status.classList.add('error');
      done();
    };
    picture.src = window.vyrView.url('/api/picture.png') + (query ? '&' + query : '');
  }

  function setLimits(lo, hi, fromDefault) {
    if (!(hi > lo)) return;
    state.lo = lo;
    state.hi = hi;
    state.default = Boolean(fromDefault);
    fields.lo.value = short(lo);
    fields.hi.value = short(hi);
    draw();
  }

  function changed() {
    state.default = false;
    requestPicture();
  }

  // ---- the histogram ----------------------------------------------------

  const PAD = 6;

  function xOf(v) {
    const h = state.histogram;
    const span = h.high - h.low || 1;
    return PAD + ((v - h.low) / span) * (canvas.clientWidth - 2 * PAD);
  }

  function valueOf(x) {
    const h = state.histogram;
    const v = h.low + ((x - PAD) / (canvas.clientWidth - 2 * PAD)) * (h.high - h.low);
    return Math.min(h.high, Math.max(h.low, v));
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    canvas.width = Math.max(1, Math.round(w * ratio));
    canvas.height = Math.max(1, Math.round(h * ratio));
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    const hist = state.histogram;
    if (!hist) return;
    // Counts on a log scale, so that a peak does not flatten the rest.
    const top = Math.log1p(Math.max(...hist.bins));
    ctx.fillStyle = '#9aa3b5';
    const step = (w - 2 * PAD) / hist.bins.length;
    hist.bins.forEach((n, i) => {
      const bar = top > 0 ? (Math.log1p(n) / top) * (h - 4) : 0;
      ctx.fillRect(PAD + i * step, h - bar, Math.max(1, step), bar);
    });
    // The ramp from black to white between the limits.
    ctx.strokeStyle = '#333';
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(PAD, h - 1);
    ctx.lineTo(xOf(state.lo), h - 1);
    ctx.lineTo(xOf(state.hi), 1);
    ctx.lineTo(w - PAD, 1);
    ctx.stroke();
    for (const [v, colour] of [[state.lo, '#1f3b73'], [state.hi, '#d62728']]) {
      const x = Math.round(xOf(v)) + 0.5;
      ctx.strokeStyle = colour;
      ctx.lineWidth = 2;
      ctx.beginPath(); ctx.moveTo(x, 0); ctx.lineTo(x, h); ctx.stroke();
    }
  }

  canvas.addEventListener('mousedown', (e) => {
    if (!state.histogram) return;
    const x = e.clientX - canvas.getBoundingClientRect().left;
    // The nearer limit follows the mouse.
    state.drag = Math.abs(x - xOf(state.lo)) <= Math.abs(x - xOf(state.hi)) ? 'lo' : 'hi';
    e.preventDefault();
  });
  window.addEventListener('mousemove', (e) => {
    if (!state.drag) return;
    const v = valueOf(e.clientX - canvas.getBoundingClientRect().left);
    const gap = (state.histogram.high - state.histogram.low) / 1000 || 1;
    if (state.drag === 'lo') setLimits(Math.min(v, state.hi - gap), state.hi);
    else setLimits(state.lo, Math.max(v, state.lo + gap));
    changed();
  });
  window.addEventListener('mouseup', () => { state.drag = null; });

  // ---- fields -----------------------------------------------------------

  for (const name of ['lo', 'hi']) {
    fields[name].addEventListener('change', () => {
      const lo = Number(fields.lo.value);
      const hi = Number(fields.hi.value);
      if (fields.lo.value.trim() === '' || fields.hi.value.trim() === '' || !Number.isFinite(lo) ||
          !Number.isFinite(hi) || !(hi > lo)) {
        fields[name].setCustomValidity('the minimum must lie below the maximum');
        fields[name].reportValidity();
        return;
      }
      fields.lo.setCustomValidity('');
      fields.hi.setCustomValidity('');
      setLimits(lo, hi);
      changed();
    });
  }
  for (const name of ['gamma', 'log', 'lut']) {
    fields[name].addEventListener('change', changed);
  }
  $('auto').addEventListener('click', () => {
    if (!state.histogram) return;
    setLimits(state.histogram.auto.low, state.histogram.auto.high);
    changed();
  });
  $('full').addEventListener('click', () => {
    if (!state.histogram) return;
    setLimits(state.histogram.low, state.histogram.high);
    changed();
  });
  window.addEventListener('resize', draw);

  // The histogram of the page shown: at the start and after another page.
  function loadHistogram() {
    delete document.body.dataset.contrastReady;
    return fetch(window.vyrView.url('/api/histogram'))
      .then((res) => res.json())
      .then((hist) => {
        const keep = state.histogram && !state.default;
        state.histogram = hist;
        if (fields.lut.options.length === 0) {
          fields.lut.replaceChildren(...hist.luts.map((name) => new Option(name, name)));
        }
        if (!keep) setLimits(hist.shown.low, hist.shown.high, true);
        else draw();
        document.body.dataset.contrastReady = '1';
      });
  }

  window.vyrView.onInfo(() => loadHistogram());

  window.vyrContrast = {
    params,
    state: () => ({ lo: state.lo, hi: state.hi, histogram: state.histogram }),
    // Another page shown: its histogram, and its picture with the same
    // display.
    pageChanged() {
      requestPicture();
      return loadHistogram();
    },
  };
})();
