# The runtime's HTTP requests: what $vyr.http_* hand to FFI::Misc, and the receiver that
# fills the game's Hash and stops the request once the game sets :cancel.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Records each call and answers a fresh progress Hash, or nil for the URL "refused".
module FFI
  class Misc
    [:http_get, :http_head, :http_post, :http_post_body, :http_put].each do |name|
      define_method(name) do |receiver, url, *rest|
        $fake_http << [name, receiver, url, *rest]
        url == "refused" ? nil : { complete: false, http_response_code: 0 }
      end
    end
  end
end

assert 'each http_* method passes a new receiver and its arguments in the engine order' do
  rt = fake_runtime
  $fake_http = []
  rt.http_get("u1", ["A: 1"], { max_bytes: 9 })
  rt.http_head("u2")
  rt.http_post("u3", { a: "x y", "b" => 2 }, ["B: 2"])
  rt.http_post("u4")
  rt.http_post_body("u5", "a\0b")
  rt.http_put("u6", "up.bin", ["C: 3"], { redirects: false })
  assert_equal [[:http_get, "u1", ["A: 1"], { max_bytes: 9 }], [:http_head, "u2", nil, nil],
                [:http_post, "u3", ["B: 2"], ["a", "x y", "b", "2"], nil], [:http_post, "u4", nil, nil, nil],
                [:http_post_body, "u5", nil, "a\0b", nil], [:http_put, "u6", ["C: 3"], "up.bin", { redirects: false }]],
               $fake_http.map { |c| [c[0], *c[2..-1]] }
  receivers = $fake_http.map { |c| c[1] }
  assert_true receivers.all? { |r| r.is_a?(Vyr::Runtime::HTTPCallbacks) }
  assert_equal 6, receivers.uniq.length
end

assert 'the answer is the progress Hash with cancel, headers and data added, or nil' do
  rt = fake_runtime
  $fake_http = []
  state = rt.http_get("u")
  assert_equal({ complete: false, http_response_code: 0, cancel: false, response_headers: {}, response_data: "" },
               state)
  assert_true $fake_http[0][1].state.equal?(state)
  assert_nil rt.http_get("refused")
end

assert 'the receiver collects headers and data until the game cancels, then nothing more, and lets the Hash go' do
  rt = fake_runtime
  $fake_http = []
  state = rt.http_get("u")
  receiver = $fake_http[0][1]
  assert_true receiver.http_response_header("Content-Type", "text/plain")
  assert_true receiver.http_response_data("ab\0")
  state[:cancel] = true
  assert_false receiver.http_response_data("cd")
  assert_false receiver.http_response_header("X", "y")
  assert_equal({ "Content-Type" => "text/plain" }, state[:response_headers])
  assert_equal "ab\0", state[:response_data]
  receiver.http_done
  assert_nil receiver.state
end

assert 'a request that fails keeps no body, where a cancelled one and an answer of any status keep theirs' do
  rt = fake_runtime
  # code, cancelled by the game, the body left at done
  cases = [[-1, false, ""], [-1, true, "ab"], [404, false, "ab"], [200, false, "ab"]]
  cases.each do |code, cancel, left|
    $fake_http = []
    state = rt.http_get("u")
    receiver = $fake_http[0][1]
    receiver.http_response_data("a")
    receiver.http_response_data("b")
    body = state[:response_data]
    state[:cancel] = cancel
    state[:http_response_code] = code
    state[:complete] = true
    receiver.http_done
    assert_equal left, state[:response_data], "code #{code}, cancel #{cancel}"
    assert_true body.equal?(state[:response_data]), "code #{code}: the String is emptied, not replaced"
  end
end
