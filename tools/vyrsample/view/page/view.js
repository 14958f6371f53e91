// The page of `vyrsample view`: the image, a region drawn on it, and the
// region's profile. The server computes every profile (POST
// /api/profile.bin: a JSON head and the values as arrays); this script only
// draws. window.vyrLastProfile holds the last profile shown, as decoded, and
// window.vyrView a few helpers for tests (shownAsJson: that profile as
// /api/profile and --format json --stats write it).
'use strict';

(() => {
  const token = new URLSearchParams(location.search).get('token') || '';
  const NEEDED = { line: 2, circle: 2, arc: 3, path: Infinity };
  const HANDLE_RADIUS = 6;
  const $ = (id) => document.getElementById(id);

  const imageCanvas = $('image');
  const plotCanvas = $('plot');
  const controls = {
    order: $('order'), width: $('width'), reduce: $('reduce'), mode: $('mode'), cval: $('cval'),
    inclusive: $('inclusive'), pixels: $('pixels'),
    spline: $('spline'), roundJoin: $('roundJoin'),
  };

  const state = {
    info: null,
    picture: null,
    tool: 'line',
    points: [], // [x, y] in pixels, integers
    selected: -1,
    scale: 1, ox: 0, oy: 0, // screen = (image + 0.5) * scale + offset, in CSS pixels
    drag: null,
    shown: null, // the last profile received: { seq, params, command, axes, profile, columns }
    hoverIndex: -1,
    seq: 0,
  };

  function url(path) { return path + '?token=' + encodeURIComponent(token); }

  // A request's parameters as a POST body: a query text sent as plain text,
  // which the server reads at any length up to its limit.
  function post(params) {
    return new Blob([new URLSearchParams(params).toString()], { type: 'text/plain' });
  }

  function setStatus(text, error) {
    const status = $('status');
    status.textContent = text || '\u00a0';
    status.classList.toggle('error', Boolean(error));
  }

  // ---- requests ---------------------------------------------------------

  function complete() {
    const needed = NEEDED[state.tool];
    return needed === Infinity ? state.points.length >= 2 : state.points.length === needed;
  }

  // The request's parameters: only what differs from the command line's
  // defaults, so that the server's command line is the shortest one.
  function profileParams() {
    const params = { kind: state.tool, pts: state.points.flat().join(',') };
    const order = controls.order.value;
    if (order === 'nearest') params.nearest = '1';
    if (order === 'cubic') params.order = '3';
    const width = controls.width.value.trim();
    if (width !== '' && width !== '1') params.width = width;
    if (controls.reduce.value !== 'mean') params.reduce = controls.reduce.value;
    if (controls.mode.value !== 'constant') params.mode = controls.mode.value;
    const cval = controls.cval.value.trim();
    if (cval !== '' && Number(cval) !== 0) params.cval = cval;
    if (state.tool === 'line' && controls.inclusive.checked) params.spacing = 'inclusive';
    if (calibration() === null && state.info && state.info.calibration) params.pixels = '1';
    // A path's curve: the spline, or a polyline whose band bends.
    if (state.tool === 'path' && controls.spline.checked) params.spline = '1';
    else if (state.tool === 'path' && controls.roundJoin.checked) params.join = 'round';
    return params;
  }

  // The file's calibration unless the toggle asks for pixels; null in pixels.
  function calibration() {
    const c = state.info && state.info.calibration;
    return c && !controls.pixels.checked ? c : null;
  }

  // A measured number for reading: six significant digits.
  function short(v) { return v === null ? 'n/a' : String(Number(v.toPrecision(6))); }

  // One profile request in flight at a time; moves made meanwhile are folded
  // into one request sent when it returns, so the plot follows the latest
  // points without a queue building up.
  let inFlight = false;
  let again = false;

  function requestProfile() {
    if (!complete()) {
      showProfile(null);
      return;
    }
    if (inFlight) {
      again = true;
      return;
    }
    inFlight = true;
    again = false;
    const params = profileParams();
    const seq = ++state.seq;
    const started = performance.now();
    document.body.classList.add('working');
    fetch(url('/api/profile.bin'), { method: 'POST', body: post(params) })
      .then(async (res) => {
        // Outdated (the region changed meanwhile, not by a drag that wants to
        // see each step): dropped, its successor follows.
        if (again && !state.drag) return;
        if (!res.ok) {
          const text = await res.text();
          window.vyrLastError = { seq, params, status: res.status, message: text.trim() };
          document.body.dataset.errorSeq = String(seq);
          // The error replaces the plot and the command until the next profile.
          showProfile(null, text.trim());
          setStatus(text.trim(), true);
          return;
        }
        const reply = decodeArrays(await res.arrayBuffer());
        showProfile({ seq, params, command: reply.command, axes: reply.axes, profile: reply.profile, columns: reply.columns });
        const ms = Math.round(performance.now() - started);
        setStatus(reply.columns.n + ' samples, ' + ms + ' ms', false);
      })
      .catch((err) => setStatus('the server does not answer: ' + err, true))
      .finally(() => {
        inFlight = false;
        document.body.classList.remove('working');
        if (again) requestProfile();
      });
  }

  // A /api/profile.bin reply: a little-endian uint32 length, that many
  // bytes of JSON (padded to 8), then float64 arrays of the distances, x, y
  // and values (sample, row, channel), then a byte per value row, 1 inside.
  function decodeArrays(buffer) {
    const length = new DataView(buffer).getUint32(0, true);
    const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
    const n = head.samples;
    const rows = head.rows;
    const channels = head.profile.channels.length;
    let at = 4 + length;
    const doubles = (count) => {
      const array = new Float64Array(buffer, at, count);
      at += 8 * count;
      return array;
    };
    const columns = { n, rows, channels, distance: doubles(n), x: doubles(n), y: doubles(n) };
    columns.values = doubles(n * rows * channels);
    columns.inside = new Uint8Array(buffer, at, n * rows);
    return { command: head.command, axes: head.axes, profile: head.profile, columns };
  }

  // The samples of a decoded profile as the JSON reply lists them.
  function samplesOf(shown) {
    const { n, rows, channels, distance, x, y, values, inside } = shown.columns;
    const number = (v) => (Number.isFinite(v) ? v : null);
    const samples = [];
    for (let i = 0; i < n; i++) {
      const cut = [];
      const flags = [];
      for (let r = 0; r < rows; r++) {
        const first = (i * rows + r) * channels;
        cut.push(Array.from(values.subarray(first, first + channels), number));
        flags.push(inside[i * rows + r] === 1);
      }
      samples.push({ index: i, distance: distance[i], x: x[i], y: y[i], values: rows === 1 ? cut[0] : cut,
        inside: rows === 1 ? flags[0] : flags });
    }
    return samples;
  }

  // The decoded profile as the JSON reply gives it, samples included.
  function profileAsJson(shown) {
    const profile = {};
    for (const key of Object.keys(shown.profile)) {
      if (key !== 'samples') profile[key] = shown.profile[key];
    }
    profile.samples = samplesOf(shown);
    return profile;
  }

  // The samples of a decoded profile as the JSON reply lists them, made on
  // first use (the page's other scripts read them; the plot reads arrays).
  function withSamples(shown) {
    if (shown && shown.columns && !Object.prototype.hasOwnProperty.call(shown.profile, 'samples')) {
      let samples = null;
      Object.defineProperty(shown.profile, 'samples', {
        get: () => samples || (samples = samplesOf(shown)),
        enumerable: true,
      });
    }
    return shown;
  }

  function showProfile(shown, error) {
    withSamples(shown);
    state.shown = shown;
    state.error = shown ? null : error || null;
    state.hoverIndex = -1;
    document.dispatchEvent(new CustomEvent('vyr:profile', { detail: shown }));
    if (shown) {
      window.vyrLastProfile = shown;
      document.body.dataset.profileSeq = String(shown.seq);
      $('command').value = shown.command;
    } else {
      $('command').value = '';
    }
    showStats(shown);
    drawPlot();
    scheduleDraw();
  }

  // The statistics under the plot, in the profile's unit, a line per
  // channel: "length 12.5 µm" then each channel's mean, sd, min, max and
  // where the maximum lies.
  function showStats(shown) {
    const stats = shown && shown.profile.stats;
    if (!stats) {
      $('stats').textContent = '\u00a0';
      return;
    }
    const unit = shown.profile.calibration ? shown.profile.calibration.unit : 'pixels';
    const names = shown.profile.channels;
    const lines = ['length ' + short(stats.length) + ' ' + unit];
    names.forEach((name, c) => {
      lines.push((names.length > 1 ? name + ': ' : '') + 'mean ' + short(stats.mean[c]) + '  sd ' + short(stats.sd[c]) +
        '  min ' + short(stats.min[c]) + '  max ' + short(stats.max[c]) + ' at ' + short(stats.max_at[c]) + ' ' + unit);
    });
    $('stats').textContent = lines.join('\n');
  }

  // The file name the server gives a reply (its Content-Disposition), else
  // `fallback`.
  function replyName(res, fallback) {
    const disposition = res.headers.get('Content-Disposition') || '';
    return (/filename="([^"]+)"/.exec(disposition) || [])[1] || fallback;
  }

  // Hands `blob` to the browser as a downloaded file named `name`.
  function saveBlob(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function download(what) {
    if (!complete()) {
      setStatus('place the region first', true);
      return;
    }
    fetch(url('/api/download'), { method: 'POST', body: post({ ...profileParams(), what }) })
      .then(async (res) => {
        if (!res.ok) {
          setStatus((await res.text()).trim(), true);
          return;
        }
        saveBlob(await res.blob(), replyName(res, what));
      })
      .catch((err) => setStatus('download failed: ' + err, true));
  }

  // The pixel under the cursor, in the image's own units: one request at a
  // time, the latest position wins.
  let pixelBusy = false;
  let pixelNext = null;
  function requestPixel(x, y) {
    const info = state.info;
    if (!info || x < 0 || y < 0 || x >= info.width || y >= info.height) {
      $('cursor').textContent = info ? 'x ' + x + ', y ' + y + ': outside the image' : '\u00a0';
      return;
    }
    if (pixelBusy) {
      pixelNext = [x, y];
      return;
    }
    pixelBusy = true;
    fetch(url('/api/pixel') + '&x=' + x + '&y=' + y)
      .then((res) => (res.ok ? res.json() : null))
      .then((pixel) => {
        if (!pixel) return;
        const names = info.channels;
        const values = pixel.values.map((v, c) => (names.length > 1 ? names[c] + ' ' : '') + v);
        const c = calibration();
        const at = c ? ' (' + short(pixel.x * c.pixel_width) + ', ' + short(pixel.y * c.pixel_height) + ' ' + c.unit + ')' : '';
        $('cursor').textContent = 'x ' + pixel.x + ', y ' + pixel.y + at + ': ' + values.join(', ') +
          '   zoom ' + Math.round(state.scale * 100) + '%';
      })
      .finally(() => {
        pixelBusy = false;
        if (pixelNext) {
          const [nx, ny] = pixelNext;
          pixelNext = null;
          requestPixel(nx, ny);
        }
      });
  }

  // ---- the image --------------------------------------------------------

  function fitCanvas(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    return ratio;
  }

  function fitView() {
    if (!state.info) return;
    const w = imageCanvas.clientWidth;
    const h = imageCanvas.clientHeight;
    state.scale = Math.min(w / state.info.width, h / state.info.height) * 0.96;
    state.ox = (w - state.info.width * state.scale) / 2;
    state.oy = (h - state.info.height * state.scale) / 2;
    const cursor = $('cursor');
    cursor.textContent = cursor.textContent.replace(/zoom \d+%$/, 'zoom ' + Math.round(state.scale * 100) + '%');
    scheduleDraw();
  }

  function toScreen(x, y) {
    return [(x + 0.5) * state.scale + state.ox, (y + 0.5) * state.scale + state.oy];
  }

  function toImage(sx, sy) {
    return [(sx - state.ox) / state.scale - 0.5, (sy - state.oy) / state.scale - 0.5];
  }

  function eventPoint(event) {
    const rect = imageCanvas.getBoundingClientRect();
    return [event.clientX - rect.left, event.clientY - rect.top];
  }

  let drawPending = false;
  function scheduleDraw() {
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(() => {
        drawPending = false;
        drawImage();
      });
    }
  }

  function drawImage() {
    const ratio = fitCanvas(imageCanvas);
    const ctx = imageCanvas.getContext('2d');
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#1b1b1d';
    ctx.fillRect(0, 0, imageCanvas.width, imageCanvas.height);
    if (!state.picture) return;
    ctx.setTransform(ratio * state.scale, 0, 0, ratio * state.scale, ratio * state.ox, ratio * state.oy);
    ctx.imageSmoothingEnabled = state.scale < 1;
    ctx.drawImage(state.picture, 0, 0);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);

    const shown = state.shown;
    const current = shown && shown.params.kind === state.tool && shown.params.pts === state.points.flat().join(',');
    if (shown) {
      const { n, x: xs, y: ys } = shown.columns;
      const width = shown.profile.width || 1;
      ctx.lineJoin = 'round';
      ctx.lineCap = 'round';
      const trace = () => {
        ctx.beginPath();
        for (let i = 0; i < n; i++) {
          const [x, y] = toScreen(xs[i], ys[i]);
          if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
        }
        if (shown.params.kind === 'circle') ctx.closePath();
      };
      if (width > 1) {
        trace();
        ctx.strokeStyle = 'rgba(0, 230, 255, 0.28)';
        ctx.lineWidth = Math.max(1, width * state.scale);
        ctx.stroke();
      }
      trace();
      ctx.strokeStyle = current ? 'rgb(255, 255, 0)' : 'rgba(255, 255, 0, 0.5)';
      ctx.lineWidth = 1.5;
      ctx.stroke();
      if (state.hoverIndex >= 0 && state.hoverIndex < n) {
        const [x, y] = toScreen(xs[state.hoverIndex], ys[state.hoverIndex]);
        ctx.beginPath();
        ctx.arc(x, y, 4, 0, 2 * Math.PI);
        ctx.fillStyle = 'rgb(0, 230, 255)';
        ctx.fill();
      }
    }
    // The defining points, joined while the region is incomplete.
    if (!current && state.points.length > 1) {
      ctx.beginPath();
      state.points.forEach(([px, py], i) => {
        const [x, y] = toScreen(px, py);
        if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
      });
      ctx.setLineDash([4, 4]);
      ctx.strokeStyle = 'rgba(255, 0, 255, 0.8)';
      ctx.lineWidth = 1;
      ctx.stroke();
      ctx.setLineDash([]);
    }
    // The other regions of the page's list (regions.js).
    if (window.vyrDrawRegions) window.vyrDrawRegions(ctx, toScreen);
    state.points.forEach(([px, py], i) => {
      const [x, y] = toScreen(px, py);
      ctx.beginPath();
      ctx.arc(x, y, HANDLE_RADIUS, 0, 2 * Math.PI);
      if (i === state.selected) {
        ctx.fillStyle = 'rgba(255, 0, 255, 0.45)';
        ctx.fill();
      }
      ctx.strokeStyle = 'rgb(255, 0, 255)';
      ctx.lineWidth = 1.5;
      ctx.stroke();
    });
  }

  function handleAt(sx, sy) {
    let best = -1;
    let bestDistance = HANDLE_RADIUS + 3;
    state.points.forEach(([px, py], i) => {
      const [x, y] = toScreen(px, py);
      const d = Math.hypot(x - sx, y - sy);
      if (d <= bestDistance) {
        best = i;
        bestDistance = d;
      }
    });
    return best;
  }

  function pixelAt(sx, sy) {
    const [x, y] = toImage(sx, sy);
    return [Math.round(x), Math.round(y)];
  }

  function pointsChanged() {
    scheduleDraw();
    requestProfile();
  }

  function placePoint(p) {
    const limit = state.info ? state.info.limits.pathPoints : 4000;
    if (state.tool !== 'path' && complete()) {
      state.points = [];
    }
    if (state.points.length >= limit) {
      setStatus('a path takes at most ' + limit + ' points', true);
      return;
    }
    state.points.push(p);
    state.selected = state.points.length - 1;
    pointsChanged();
  }

  imageCanvas.addEventListener('contextmenu', (e) => e.preventDefault());

  imageCanvas.addEventListener('mousedown', (e) => {
    imageCanvas.focus();
    const [sx, sy] = eventPoint(e);
    const handle = e.button === 0 ? handleAt(sx, sy) : -1;
    if (handle >= 0) {
      state.selected = handle;
      state.drag = { kind: 'point', index: handle };
      scheduleDraw();
    } else {
      state.drag = { kind: e.button === 0 ? 'click' : 'pan', sx, sy, ox: state.ox, oy: state.oy };
    }
    e.preventDefault();
  });

  window.addEventListener('mousemove', (e) => {
    const [sx, sy] = eventPoint(e);
    const drag = state.drag;
    if (drag && drag.kind === 'point') {
      const p = pixelAt(sx, sy);
      const old = state.points[drag.index];
      if (p[0] !== old[0] || p[1] !== old[1]) {
        state.points[drag.index] = p;
        pointsChanged();
      }
    } else if (drag && (drag.kind === 'pan' || (drag.kind === 'click' && Math.hypot(sx - drag.sx, sy - drag.sy) > 4))) {
      drag.kind = 'pan';
      imageCanvas.classList.add('panning');
      state.ox = drag.ox + sx - drag.sx;
      state.oy = drag.oy + sy - drag.sy;
      scheduleDraw();
    }
    if (e.target === imageCanvas) {
      const [x, y] = pixelAt(sx, sy);
      requestPixel(x, y);
    }
  });

  window.addEventListener('mouseup', (e) => {
    const drag = state.drag;
    state.drag = null;
    imageCanvas.classList.remove('panning');
    if (drag && drag.kind === 'click' && e.button === 0) {
      const [sx, sy] = eventPoint(e);
      placePoint(pixelAt(sx, sy));
    }
  });

  imageCanvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const [sx, sy] = eventPoint(e);
    const factor = Math.pow(1.0015, -e.deltaY);
    const scale = Math.min(64, Math.max(1 / 64, state.scale * factor));
    // Keep the point under the cursor where it is.
    state.ox = sx - (sx - state.ox) * (scale / state.scale);
    state.oy = sy - (sy - state.oy) * (scale / state.scale);
    state.scale = scale;
    scheduleDraw();
  }, { passive: false });

  document.addEventListener('keydown', (e) => {
    const tag = document.activeElement ? document.activeElement.tagName : '';
    if (tag === 'INPUT' || tag === 'SELECT') return;
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (steps[e.key] && state.selected >= 0 && state.selected < state.points.length) {
      const step = e.shiftKey ? 10 : 1;
      const p = state.points[state.selected];
      state.points[state.selected] = [p[0] + steps[e.key][0] * step, p[1] + steps[e.key][1] * step];
      e.preventDefault();
      pointsChanged();
    } else if ((e.key === 'Delete' || e.key === 'Backspace') && state.selected >= 0) {
      state.points.splice(state.selected, 1);
      state.selected = state.points.length - 1;
      e.preventDefault();
      pointsChanged();
    } else if (e.key === 'Escape') {
      clearRegion();
    } else if (e.key === 'f' || e.key === 'F') {
      fitView();
    }
  });

  function clearRegion() {
    state.points = [];
    state.selected = -1;
    showProfile(null);
    setStatus('', false);
  }

  // ---- the plot ---------------------------------------------------------

  const CHANNEL_COLOURS = {
    value: '#1f3b73', alpha: '#888888', red: '#d62728', green: '#2ca02c', blue: '#1f77b4',
  };

  // The curves of a profile: one per channel, per offset of a band kept
  // whole; each a list of [distance, value] runs split at gaps.
  function curves(profile, columns) {
    const { n, rows, channels, distance, values, inside } = columns;
    const list = [];
    for (let r = 0; r < rows; r++) {
      profile.channels.forEach((name, c) => {
        const runs = [];
        let run = [];
        for (let i = 0; i < n; i++) {
          const value = values[(i * rows + r) * channels + c];
          if (!Number.isFinite(value) || !inside[i * rows + r]) {
            if (run.length) runs.push(run);
            run = [];
          } else {
            run.push([distance[i], value]);
          }
        }
        if (run.length) runs.push(run);
        const outer = rows > 1 ? Math.abs(profile.offsets[r]) / Math.max(1e-9, Math.abs(profile.offsets[0])) : 0;
        list.push({ name, runs, colour: CHANNEL_COLOURS[name] || '#333', alpha: 1 - 0.65 * outer });
      });
    }
    return list;
  }

  const plotBox = { left: 66, right: 14, top: 14, bottom: 40 };

  // The value axis: the server's, the one locked, or powers of ten for a log
  // scale (over the positive values).
  function valueAxis(shown) {
    if ($('lockY').checked && state.lockedAxis) return state.lockedAxis;
    if (!$('logY').checked) return shown.axes.value;
    let lo = Infinity;
    let hi = -Infinity;
    for (const curve of curves(shown.profile)) {
      for (const run of curve.runs) {
        for (const [, v] of run) {
          lo = Math.min(lo, v);
          hi = Math.max(hi, v);
        }
      }
    }
    if (!(hi > 0)) return shown.axes.value;
    const e0 = Math.floor(Math.log10(lo));
    const e1 = Math.max(e0 + 1, Math.ceil(Math.log10(hi)));
    const ticks = [];
    for (let e = e0; e <= e1; e++) ticks.push(Math.pow(10, e));
    return { low: ticks[0], high: ticks[ticks.length - 1], ticks, labels: ticks.map((t) => String(Number(t.toPrecision(6)))), log: true };
  }

  // The plot's frame on the canvas. The axes, their ends, ticks and labels,
  // are the server's: those of the PNG and SVG plots of the same profile.
  function plotFrame(shown) {
    const w = plotCanvas.clientWidth;
    const h = plotCanvas.clientHeight;
    const x = shown.axes.distance;
    const y = valueAxis(shown);
    const t = y.log ? Math.log10 : (v) => v;
    return {
      w, h, x0: x.low, x1: x.high, y0: y.low, y1: y.high, y,
      px: (d) => plotBox.left + ((d - x.low) / (x.high - x.low)) * (w - plotBox.left - plotBox.right),
      py: (v) => h - plotBox.bottom - ((t(v) - t(y.low)) / (t(y.high) - t(y.low))) * (h - plotBox.top - plotBox.bottom),
    };
  }

  function drawPlot() {
    const ratio = fitCanvas(plotCanvas);
    const ctx = plotCanvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const w = plotCanvas.clientWidth;
    const h = plotCanvas.clientHeight;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    ctx.font = '11px "DejaVu Sans", sans-serif';
    const shown = state.shown;
    if (!shown) {
      ctx.fillStyle = '#888';
      ctx.textAlign = 'center';
      if (state.error) ctx.fillStyle = '#b00020';
      ctx.fillText(state.error ? state.error : state.points.length ? 'place the remaining points'
        : 'click on the image to place a ' + state.tool, w / 2, h / 2);
      return;
    }
    const profile = shown.profile;
    // Room above the frame for the legend of several channels.
    plotBox.top = profile.channels.length > 1 ? 28 : 14;
    const f = plotFrame(shown);
    // Grid and ticks.
    ctx.strokeStyle = '#e6e6e6';
    ctx.fillStyle = '#444';
    ctx.lineWidth = 1;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    shown.axes.distance.ticks.forEach((d, i) => {
      const x = Math.round(f.px(d)) + 0.5;
      ctx.beginPath(); ctx.moveTo(x, plotBox.top); ctx.lineTo(x, h - plotBox.bottom); ctx.stroke();
      ctx.fillText(shown.axes.distance.labels[i], x, h - plotBox.bottom + 4);
    });
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    f.y.ticks.forEach((v, i) => {
      const y = Math.round(f.py(v)) + 0.5;
      ctx.beginPath(); ctx.moveTo(plotBox.left, y); ctx.lineTo(w - plotBox.right, y); ctx.stroke();
      ctx.fillText(f.y.labels[i], plotBox.left - 5, y);
    });
    window.vyrPlotLabels = { distance: shown.axes.distance.labels, value: f.y.labels };
    ctx.strokeStyle = '#888';
    ctx.strokeRect(plotBox.left + 0.5, plotBox.top + 0.5, w - plotBox.left - plotBox.right, h - plotBox.top - plotBox.bottom);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'bottom';
    const unit = shown.profile.calibration ? shown.profile.calibration.unit : 'pixels';
    window.vyrPlotAxisLabel = 'distance along the ' + shown.params.kind + ' (' + unit + ')';
    ctx.fillText(window.vyrPlotAxisLabel, (plotBox.left + w - plotBox.right) / 2, h - 2);
    ctx.save();
    ctx.translate(12, (plotBox.top + h - plotBox.bottom) / 2);
    ctx.rotate(-Math.PI / 2);
    ctx.textBaseline = 'top';
    ctx.fillText('value (' + state.info.pixelType + ')', 0, -8);
    ctx.restore();
    // Curves, clipped to the frame.
    ctx.save();
    ctx.beginPath();
    ctx.rect(plotBox.left, plotBox.top, w - plotBox.left - plotBox.right, h - plotBox.top - plotBox.bottom);
    ctx.clip();
    const list = curves(profile, shown.columns);
    for (const curve of list) {
      ctx.globalAlpha = curve.alpha;
      ctx.strokeStyle = curve.colour;
      ctx.fillStyle = curve.colour;
      ctx.lineWidth = 1.25;
      for (const run of curve.runs) {
        if (run.length === 1) {
          ctx.fillRect(f.px(run[0][0]) - 1, f.py(run[0][1]) - 1, 2, 2);
          continue;
        }
        ctx.beginPath();
        let open = false;
        for (const [d, v] of run) {
          if (f.y.log && !(v > 0)) {
            open = false;
          } else if (open) {
            ctx.lineTo(f.px(d), f.py(v));
          } else {
            ctx.moveTo(f.px(d), f.py(v));
            open = true;
          }
        }
        ctx.stroke();
      }
    }
    ctx.globalAlpha = 1;
    // Other regions' curves overlaid (regions.js).
    if (window.vyrPlotRegions) window.vyrPlotRegions(ctx, f);
    if (state.hoverIndex >= 0 && state.hoverIndex < shown.columns.n) {
      const x = f.px(shown.columns.distance[state.hoverIndex]);
      ctx.strokeStyle = 'rgba(0, 150, 200, 0.8)';
      ctx.beginPath(); ctx.moveTo(x, plotBox.top); ctx.lineTo(x, h - plotBox.bottom); ctx.stroke();
    }
    ctx.restore();
    // Legend for several channels, above the frame, clear of the curves.
    if (profile.channels.length > 1) {
      ctx.textAlign = 'left';
      ctx.textBaseline = 'middle';
      let x = plotBox.left;
      profile.channels.forEach((name) => {
        ctx.fillStyle = CHANNEL_COLOURS[name] || '#333';
        ctx.fillRect(x, 12, 14, 3);
        ctx.fillStyle = '#333';
        ctx.fillText(name, x + 18, 13);
        x += 26 + ctx.measureText(name).width;
      });
    }
  }

  plotCanvas.addEventListener('mousemove', (e) => {
    const shown = state.shown;
    if (!shown || !shown.columns.n) return;
    const rect = plotCanvas.getBoundingClientRect();
    const f = plotFrame(shown);
    const { n, rows, channels, distance, x: xs, y: ys, values: all, inside } = shown.columns;
    const d = f.x0 + ((e.clientX - rect.left - plotBox.left) / (f.w - plotBox.left - plotBox.right)) * (f.x1 - f.x0);
    // The sample nearest in distance (distances grow along the path).
    let lo = 0;
    let hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (distance[mid] < d) lo = mid + 1; else hi = mid;
    }
    if (lo > 0 && d - distance[lo - 1] < distance[lo] - d) lo -= 1;
    state.hoverIndex = lo;
    const names = shown.profile.channels;
    const cut = (r) => Array.from(all.subarray((lo * rows + r) * channels, (lo * rows + r + 1) * channels));
    const row = (values) => values.map((v, c) => (names.length > 1 ? names[c] + ' ' : '') + short(v)).join(', ');
    // A band kept whole: a value per offset across it, named by the offset.
    const offsets = shown.profile.offsets;
    const values = offsets && rows > 1 ? offsets.map((o, r) => 'offset ' + short(o) + ': ' + row(cut(r))).join('; ')
      : row(cut(0));
    const outside = inside.subarray(lo * rows, (lo + 1) * rows).includes(0);
    const unit = shown.profile.calibration ? ' ' + shown.profile.calibration.unit : ' pixels';
    $('hover').textContent = '#' + lo + '  distance ' + short(distance[lo]) + unit + '  (' + short(xs[lo]) + ', ' +
      short(ys[lo]) + ')  ' + values + (outside ? '  outside' : '');
    drawPlot();
    scheduleDraw();
  });

  plotCanvas.addEventListener('mouseleave', () => {
    state.hoverIndex = -1;
    $('hover').textContent = '\u00a0';
    drawPlot();
    scheduleDraw();
  });

  // ---- controls ---------------------------------------------------------

  for (const radio of document.querySelectorAll('input[name=tool]')) {
    radio.addEventListener('change', () => {
      state.tool = radio.value;
      clearRegion();
      controls.inclusive.disabled = state.tool !== 'line';
      controls.spline.disabled = state.tool !== 'path';
      controls.roundJoin.disabled = state.tool !== 'path' || controls.spline.checked;
      imageCanvas.focus();
    });
  }
  controls.spline.addEventListener('change', () => {
    controls.roundJoin.disabled = state.tool !== 'path' || controls.spline.checked;
  });
  for (const control of Object.values(controls)) {
    // Typing in a number field asks at once; a choice when it is made.
    control.addEventListener(control.type === 'number' ? 'input' : 'change', () => requestProfile());
  }
  $('fit').addEventListener('click', fitView);
  $('lockY').addEventListener('change', () => {
    state.lockedAxis = $('lockY').checked && state.shown ? valueAxis(state.shown) : null;
    drawPlot();
  });
  $('logY').addEventListener('change', () => {
    state.lockedAxis = null;
    $('lockY').checked = false;
    drawPlot();
  });
  $('clear').addEventListener('click', clearRegion);
  for (const button of document.querySelectorAll('button[data-what]')) {
    button.addEventListener('click', () => download(button.dataset.what));
  }
  // Text to the clipboard; without the clipboard API, through a hidden field.
  function copyText(text, what) {
    const copied = () => {
      window.vyrCopied = text;
      setStatus('copied ' + what, false);
    };
    const fallback = () => {
      const field = document.createElement('textarea');
      field.value = text;
      document.body.appendChild(field);
      field.select();
      document.execCommand('copy');
      field.remove();
      copied();
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(copied, fallback);
    } else {
      fallback();
    }
  }

  $('copy').addEventListener('click', () => {
    const text = window.vyrCopyText ? window.vyrCopyText($('command').value) : $('command').value;
    if (text) copyText(text, 'the command: ' + text);
  });

  window.addEventListener('resize', () => {
    fitView();
    drawPlot();
    scheduleDraw();
  });

  // Helpers for tests and the console.
  window.vyrView = {
    // The viewport position of image point (x, y).
    imageToClient(x, y) {
      const rect = imageCanvas.getBoundingClientRect();
      const [sx, sy] = toScreen(x, y);
      return { x: rect.left + sx, y: rect.top + sy };
    },
    points: () => state.points.map((p) => p.slice()),
    shownAsJson: () => (state.shown ? { seq: state.shown.seq, params: state.shown.params, command: state.shown.command,
      profile: profileAsJson(state.shown) } : null),
    selected: () => state.selected,
    scale: () => state.scale,
    url,
    info: () => state.info,
    // Hooks for the page's other scripts: a new picture of the page (the
    // same size), new info (another page of a stack), the profile asked again.
    setPicture(picture) {
      state.picture = picture;
      scheduleDraw();
    },
    setInfo(info) { state.info = info; },
    picture: () => state.picture,
    reprofile: () => requestProfile(),
    // The region's request parameters, null until it is complete.
    params: () => (complete() ? profileParams() : null),
    setStatus,
    copyText,
    replyName,
    saveBlob,
    region: () => ({ kind: state.tool, points: state.points.map((p) => p.slice()) }),
    // Shows a region of `kind` through `points` (integers) and asks its profile.
    setRegion(kind, points) {
      const radio = document.querySelector('input[name=tool][value="' + kind + '"]');
      if (!radio) return;
      radio.checked = true;
      state.tool = kind;
      controls.inclusive.disabled = kind !== 'line';
      state.points = points.map((p) => p.slice());
      state.selected = state.points.length - 1;
      if (!complete()) showProfile(null);
      pointsChanged();
    },
    clear: () => clearRegion(),
    // Calls `fn` with the image's info once the page is ready (at once when
    // it is): the page's other scripts may run after it became so.
    onInfo(fn) {
      if (document.body.dataset.ready === '1') fn(state.info);
      else document.addEventListener('vyr:info', (e) => fn(e.detail), { once: true });
    },
    // The image point under viewport position (x, y), unrounded.
    clientToImage(x, y) {
      const rect = imageCanvas.getBoundingClientRect();
      return toImage(x - rect.left, y - rect.top);
    },
    redraw() {
      drawPlot();
      scheduleDraw();
    },
  };

  // ---- start ------------------------------------------------------------

  function fillSelect(select, names, chosen) {
    select.replaceChildren(...names.map((name) => {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      option.selected = name === chosen;
      return option;
    }));
  }

  fetch(url('/api/info'))
    .then((res) => res.json())
    .then((info) => {
      state.info = info;
      fillSelect(controls.reduce, info.reduce, 'mean');
      fillSelect(controls.mode, info.modes, 'constant');
      controls.width.max = String(info.limits.width);
      // The toggle back to pixels, for a calibrated file only.
      $('pixelsToggle').hidden = !info.calibration;
      document.title = info.name + ' \u2014 vyrsample view';
      setStatus(info.name + ': ' + info.width + ' \u00d7 ' + info.height + ', ' + info.pixelType + ', ' +
        info.channels.join('/') + (info.pages > 1 ? ', page ' + info.page + ' of ' + info.pages : ''), false);
      const picture = new Image();
      picture.onload = () => {
        state.picture = picture;
        fitView();
        drawPlot();
        document.dispatchEvent(new CustomEvent('vyr:info', { detail: info }));
        document.body.dataset.ready = '1';
      };
      picture.src = url('/api/picture.png');
    })
    .catch((err) => setStatus('cannot load the image: ' + err, true));
})();
