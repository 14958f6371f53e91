// Small things around the profile: the copied command names the image by its
// absolute path, the table goes to the clipboard, and a kymograph of the
// region over every page of a stack is shown and offered as a TIFF.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  let paths = null;

  window.vyrView.onInfo((info) => {
    fetch(window.vyrView.url('/api/paths')).then((res) => res.json()).then((p) => { paths = p; });
    $('kymograph').hidden = info.pages <= 1;
  });

  // The command as shown, its image path made absolute: the server quotes
  // both, and the command begins "vyrsample KIND IMAGE".
  window.vyrCopyText = (command) => {
    if (!paths || !command) return command;
    const words = command.split(' ');
    const head = words.slice(0, 2).join(' ') + ' ';
    return command.startsWith(head + paths.quoted) ? head + paths.absolute + command.slice(head.length + paths.quoted.length)
      : command;
  };

  function post(params) {
    return new Blob([new URLSearchParams(params).toString()], { type: 'text/plain' });
  }

  $('copyTable').addEventListener('click', () => {
    const params = window.vyrView.params();
    if (!params) {
      window.vyrView.setStatus('place the region first', true);
      return;
    }
    fetch(window.vyrView.url('/api/download'), { method: 'POST', body: post({ ...params, what: 'csv' }) })
      .then(async (res) => {
        const text = await res.text();
        if (!res.ok) throw new Error(text.trim());
        window.vyrView.copyText(text, 'the table (' + (text.split('\n').length - 2) + ' rows)');
      })
      .catch((err) => window.vyrView.setStatus(err.message, true));
  });

  let kymoUrl = null;
  $('kymograph').addEventListener('click', () => {
    const params = window.vyrView.params();
    if (!params) {
      window.vyrView.setStatus('place the region first', true);
      return;
    }
    window.vyrView.setStatus('making the kymograph\u2026', false);
    delete document.body.dataset.kymograph;
    fetch(window.vyrView.url('/api/kymograph'), { method: 'POST', body: post(params) })
      .then(async (res) => {
        if (!res.ok) throw new Error((await res.text()).trim());
        return res.blob();
      })
      .then((blob) => {
        if (kymoUrl) URL.revokeObjectURL(kymoUrl);
        kymoUrl = URL.createObjectURL(blob);
        const image = $('kymoImage');
        image.onload = () => {
          document.body.dataset.kymograph = image.naturalWidth + 'x' + image.naturalHeight;
        };
        image.src = kymoUrl;
        $('kymoPanel').hidden = false;
        window.vyrView.setStatus('kymograph: one row per page', false);
      })
      .catch((err) => window.vyrView.setStatus(err.message, true));
  });

  $('kymoSave').addEventListener('click', () => {
    fetch(window.vyrView.url('/api/kymograph.tif'))
      .then(async (res) => {
        if (!res.ok) throw new Error((await res.text()).trim());
        window.vyrView.saveBlob(await res.blob(), window.vyrView.replyName(res, 'kymograph.tif'));
      })
      .catch((err) => window.vyrView.setStatus(err.message, true));
  });
  $('kymoClose').addEventListener('click', () => { $('kymoPanel').hidden = true; });
})();
